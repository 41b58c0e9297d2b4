#pragma once

#include "FtpClient.h"

#include <QObject>
#include <QSet>

#include <chrono>
#include <memory>

namespace vigilor {

namespace curl {
class TransferRunner;
}

// FTP on libcurl: binary, AUTH TLS whenever the server offers it (so a
// password never goes in the clear to such a server), the exact remote name
// whatever characters it holds. Data connections are active, passive under
// TLS. A failed store that left a file of ours on the server deletes it.
class CurlFtpClient final : public FtpClient {
 public:
  // Tests shorten the stall time-out so that no test waits for it.
  explicit CurlFtpClient(std::chrono::seconds stallTimeout = kStallTimeout);
  ~CurlFtpClient() override;
  CurlFtpClient(const CurlFtpClient&) = delete;
  CurlFtpClient& operator=(const CurlFtpClient&) = delete;

  TransferResult upload(const FtpUpload& upload) override;
  bool busy() const override;
  void shutDown() override;

  // The URL path for a remote name: each segment's exact bytes escaped, an
  // absolute name starting with "%2F" so the server is asked for the absolute
  // folder.
  static QString urlPath(const QString& remotePath);

 private:
  void notifyConnected();
  void notifyDisconnected();

  std::unique_ptr<curl::TransferRunner> runner_;
  std::chrono::seconds stallTimeout_;
  // Servers whose last login took TLS, so the next upload starts passive.
  QSet<QString> tlsServers_;
  QObject eventTarget_;  // lives on the caller's thread; the worker posts events to it
};

}  // namespace vigilor

#pragma once

#include "FtpClient.h"

#include <QObject>

#include <memory>

namespace vigilor {

namespace curl {
class TransferRunner;
}

// FTP on libcurl: active data connections, binary, AUTH TLS whenever the
// server offers it (so a password never goes in the clear to such a server),
// the exact remote name whatever characters it holds.
class CurlFtpClient final : public FtpClient {
 public:
  CurlFtpClient();
  ~CurlFtpClient() override;
  CurlFtpClient(const CurlFtpClient&) = delete;
  CurlFtpClient& operator=(const CurlFtpClient&) = delete;

  TransferResult upload(const FtpUpload& upload) override;
  bool busy() const override;
  void shutDown() override;

  // The URL path for a remote name: each segment escaped, an absolute name
  // starting with "%2F" so the server is asked for the absolute folder.
  static QString urlPath(const QString& remotePath);

 private:
  std::unique_ptr<curl::TransferRunner> runner_;
  QObject eventTarget_;  // lives on the caller's thread; the worker posts events to it
};

}  // namespace vigilor

#pragma once

#include "NetworkTransfer.h"

#include <QString>

#include <functional>

namespace vigilor {

struct FtpUpload {
  QString server;  // "host" or "host:port"; port 21 by default
  QString user;
  QString password;
  QString localPath;
  // Stored exactly under this name: a leading "/" makes it absolute, otherwise
  // it is relative to the login folder.
  QString remotePath;
  // For reaching the server and logging in.
  int connectTimeoutMs = 5000;
  // The SHA-256 fingerprint of the only certificate the server may show;
  // empty: one that the system trusts, for the server's name.
  QString pinnedCertificate{};
};

// An FTP client: one upload is connect, log in, binary STOR, QUIT. upload()
// blocks its caller but keeps the caller's event loop running; once connected
// it fails when the transfer stalls for kStallTimeout. Data connections are
// active, passive when the control connection is TLS. A store that fails
// after the server began it deletes what it left, where the server allows.
class FtpClient {
 public:
  virtual ~FtpClient() = default;
  virtual TransferResult upload(const FtpUpload& upload) = 0;
  virtual bool busy() const = 0;
  // Aborts an upload in progress and refuses every later one: the program closes.
  virtual void shutDown() = 0;

  // Delivered on the caller's thread when the control connection has been
  // greeted and when it has closed.
  std::function<void()> onConnected;
  std::function<void()> onDisconnected;
};

}  // namespace vigilor

#pragma once

#include "NetworkTransfer.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace vigilor {

struct MailMessage {
  QString server;  // "host" or "host:port"; port 25 by default, 465 means TLS from the start
  QString from;
  QStringList to;
  QString subject;
  QString body;  // lines end in CR LF
  QDateTime date;
  // No attachment while the name is empty.
  QString attachmentName;
  QByteArray attachmentData;
  bool login = false;
  QString user;
  QString password;
  int connectTimeoutMs = 5000;
  // The SHA-256 fingerprint of the only certificate the server may show;
  // empty: one that the system trusts, for the server's name.
  QString pinnedCertificate{};
};

// An SMTP client. send() blocks its caller but keeps the caller's event loop
// running, so timers and clicks go on while it waits. Once connected, it fails
// when the transfer stalls for kStallTimeout.
class MailClient {
 public:
  virtual ~MailClient() = default;
  virtual TransferResult send(const MailMessage& message) = 0;
  // True while a send is in progress (a handler can run inside it).
  virtual bool busy() const = 0;
  // Aborts a send in progress and refuses every later one: the program closes.
  virtual void shutDown() = 0;
};

}  // namespace vigilor

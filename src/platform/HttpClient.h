#pragma once

#include "NetworkTransfer.h"

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

namespace vigilor {

// One field of a multipart/form-data body; a file when `fileName` is set.
struct HttpFormPart {
  QByteArray name;
  QByteArray data;
  QString fileName;
  QByteArray contentType;  // empty: the library's choice
};

struct HttpRequest {
  QByteArray method;  // "PUT", "POST"
  QString url;        // http or https only
  std::vector<std::pair<QByteArray, QByteArray>> headers;
  // Sent as multipart/form-data when there are parts, else `body` as it is.
  QByteArray body;
  std::vector<HttpFormPart> parts;
  // For reaching the server, TLS included.
  int connectTimeoutMs = 5000;
};

struct HttpResult {
  TransferResult transfer;
  // The server's status code once it answered, else 0. An answer outside
  // 200..299 is a failure.
  int statusCode = 0;
};

// An HTTP client for one request at a time. send() blocks its caller but
// keeps the caller's event loop running, so timers and clicks go on while it
// waits; it fails when the transfer stalls for kStallTimeout. Certificates
// are checked against the system's trusted ones; redirects are not followed,
// so a token never goes to an address nobody chose.
class HttpClient {
 public:
  virtual ~HttpClient() = default;
  virtual HttpResult send(const HttpRequest& request) = 0;
  virtual bool busy() const = 0;
  // Aborts a request in progress and refuses every later one: the program closes.
  virtual void shutDown() = 0;
};

}  // namespace vigilor

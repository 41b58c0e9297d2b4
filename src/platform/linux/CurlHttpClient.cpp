/*
 * Sends one HTTP request per call on libcurl. send() copies the caller's request into plain
 * strings and byte arrays, with line breaks in the method, header names and values, and file names
 * turned into spaces. It then runs sendPrepared on the TransferRunner, which sets up an easy
 * handle with either a raw body or a multipart form and keeps the first bytes of the answer. A
 * finished transfer whose status is outside 200–299 becomes a failure that carries the status and
 * that answer start.
 */
#include "CurlHttpClient.h"

#include "CurlTransfer.h"

#include <algorithm>
#include <string>
#include <vector>

namespace vigilor {

namespace {

// The start of the server's answer, kept for the failure's detail.
constexpr size_t kAnswerKeptBytes = 300;

// One multipart field; an empty fileName or contentType leaves that option unset on the part.
struct PreparedPart {
  std::string name;
  QByteArray data;
  std::string fileName;
  std::string contentType;
};

// Everything the worker needs, in the library's terms, copied before it starts.
struct PreparedRequest {
  std::string method;
  std::string url;
  std::vector<std::string> headers;
  QByteArray body;
  std::vector<PreparedPart> parts;
  long connectTimeoutMs = 5000;
  std::chrono::seconds stallTimeout = kStallTimeout;
};

// Without a function of its own the library would print the answer.
size_t keepAnswerStart(char* data, size_t size, size_t count, void* answer) {
  auto* kept = static_cast<std::string*>(answer);
  const size_t bytes = size * count;
  // Example: 290 bytes kept and a 50-byte chunk arrives, so 10 are appended; later chunks append
  // nothing.
  if (kept->size() < kAnswerKeptBytes) {
    kept->append(data, std::min(bytes, kAnswerKeptBytes - kept->size()));
  }
  // The whole count is returned even when nothing is kept, because libcurl treats a smaller return
  // as a write error and aborts the transfer.
  return bytes;
}

// Replacing CR and LF with spaces keeps a value from ending its header line and starting another.
std::string oneLine(const QByteArray& text) {
  std::string line = text.toStdString();
  for (char& c : line) {
    if (c == '\r' || c == '\n') {
      c = ' ';
    }
  }
  return line;
}

HttpResult sendPrepared(const PreparedRequest& request, const std::atomic<bool>& abort) {
  char errors[CURL_ERROR_SIZE];
  curl::Slist headers;
  curl::Mime mime;  // declared before the handle, so freed after it
  curl::TransferWatch watch(abort, request.stallTimeout);
  curl::Easy easy = curl::newEasy(watch, errors);
  if (!easy) {
    return {{TransferStatus::kFailed, QStringLiteral("no curl handle")}, 0};
  }
  CURL* h = easy.get();
  for (const std::string& header : request.headers) {
    // Failing here returns before any connection, with statusCode 0.
    if (!curl::append(headers, header)) {
      return {{TransferStatus::kFailed, QStringLiteral("out of memory")}, 0};
    }
  }
  curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, request.connectTimeoutMs);
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  if (request.parts.empty()) {
    // The explicit size sends every byte of the body, including any zero bytes, instead of
    // stopping at the first one.
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.constData());
  } else {
    // A form replaces the raw body; request.body is not sent when parts are present.
    mime.reset(curl_mime_init(h));
    for (const PreparedPart& part : request.parts) {
      curl_mimepart* field = curl_mime_addpart(mime.get());
      curl_mime_name(field, part.name.c_str());
      curl_mime_data(field, part.data.constData(), static_cast<size_t>(part.data.size()));
      if (!part.fileName.empty()) {
        curl_mime_filename(field, part.fileName.c_str());
      }
      if (!part.contentType.empty()) {
        curl_mime_type(field, part.contentType.c_str());
      }
    }
    curl_easy_setopt(h, CURLOPT_MIMEPOST, mime.get());
  }
  // After the body options, which choose POST themselves.
  curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  std::string answer;
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &keepAnswerStart);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &answer);

  // The status code is read even after a failed transfer; libcurl reports 0 when no response
  // arrived.
  HttpResult result{curl::resultOf(curl_easy_perform(h), errors, watch), 0};
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  result.statusCode = static_cast<int>(status);
  // Example: a 404 with answer "Not found\n" becomes "HTTP 404: Not found"; a transport failure
  // keeps its own message.
  if (result.transfer.status == TransferStatus::kDone && (status < 200 || status > 299)) {
    result.transfer = {
        TransferStatus::kFailed,
        QStringLiteral("HTTP %1: %2").arg(status).arg(QString::fromUtf8(answer).trimmed())};
  }
  return result;
}

}  // namespace

CurlHttpClient::CurlHttpClient(std::chrono::seconds stallTimeout)
    : runner_(std::make_unique<curl::TransferRunner>()), stallTimeout_(stallTimeout) {}

CurlHttpClient::~CurlHttpClient() = default;

bool CurlHttpClient::busy() const { return runner_->busy(); }

void CurlHttpClient::shutDown() { runner_->shutDown(); }

HttpResult CurlHttpClient::send(const HttpRequest& request) {
  PreparedRequest prepared;
  prepared.method = oneLine(request.method);
  prepared.url = request.url.toStdString();
  for (const auto& [name, value] : request.headers) {
    prepared.headers.push_back(oneLine(name) + ": " + oneLine(value));
  }
  // Python's and other small servers do not answer "100 Continue": the body
  // goes at once.
  prepared.headers.emplace_back("Expect:");
  prepared.body = request.body;
  for (const HttpFormPart& part : request.parts) {
    prepared.parts.push_back({part.name.toStdString(), part.data, oneLine(part.fileName.toUtf8()),
                              part.contentType.toStdString()});
  }
  prepared.connectTimeoutMs = request.connectTimeoutMs;
  prepared.stallTimeout = stallTimeout_;
  HttpResult result;
  // The job writes the full result, status code included, through the captured reference.
  const TransferResult transfer = runner_->run([&](const std::atomic<bool>& abort) {
    result = sendPrepared(prepared, abort);
    return result.transfer;
  });
  // The runner turns a job ended by closing into a cancellation.
  result.transfer = transfer;
  return result;
}

}  // namespace vigilor

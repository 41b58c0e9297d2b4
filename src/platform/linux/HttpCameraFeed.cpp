#include "HttpCameraFeed.h"

#include "CurlTransfer.h"
#include "HttpPictureKind.h"
#include "MultipartJpegParser.h"

#include <gst/app/gstappsrc.h>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

namespace vigilor::gst {

namespace {

// What one request has seen so far (the feed's thread only).
struct Answer {
  const std::atomic<bool>* stopping = nullptr;
  long status = 0;
  QByteArray contentType;
  HttpPictureKind kind = HttpPictureKind::kUndecided;
  QByteArray firstBytes;  // the body while its first bytes decide its kind
  std::optional<MultipartJpegParser> stream;
  QByteArray snapshot;
  bool notPictures = false;  // the answer is no camera's (a web page, say)
  bool overflowed = false;
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
  std::optional<std::chrono::steady_clock::time_point> headersEnded;
  bool timedOut = false;
  bool sniffTimedOut = false;  // its first bytes did not come within the time
  std::function<void(const QByteArray&)> push;
};

void takeKind(Answer& answer, const HttpPictures& judged) {
  answer.kind = judged.kind;
  if (judged.kind == HttpPictureKind::kMotionJpeg) {
    answer.stream.emplace(judged.boundary);
  } else if (judged.kind == HttpPictureKind::kNotPictures) {
    answer.notPictures = true;
  }
}

size_t onHeader(char* data, size_t size, size_t count, void* context) {
  auto& answer = *static_cast<Answer*>(context);
  const QByteArray line = QByteArray(data, static_cast<qsizetype>(size * count)).trimmed();
  if (line.startsWith("HTTP/")) {
    // A new answer (after a 401 that asked for a login, say) starts afresh.
    answer.status = line.split(' ').value(1).toLong();
    answer.contentType.clear();
  } else if (line.toLower().startsWith("content-type:")) {
    answer.contentType = line.mid(13).trimmed();
  } else if (line.isEmpty() && answer.status == 200 && !answer.headersEnded) {
    // A type that names the pictures decides now; any other waits for the
    // body's first bytes. (Trailers after a chunked body end with an empty
    // line too.)
    answer.headersEnded = std::chrono::steady_clock::now();
    takeKind(answer, judgeHttpPictures(answer.contentType, {}));
  }
  return size * count;
}

size_t onBody(char* data, size_t size, size_t count, void* context) {
  auto& answer = *static_cast<Answer*>(context);
  QByteArray bytes(data, static_cast<qsizetype>(size * count));
  if (answer.status != 200) {
    return size * count;  // the text of an error page is not needed
  }
  if (answer.kind == HttpPictureKind::kUndecided) {
    // Held until they tell; at most kMaxSniffBytes and one piece more.
    answer.firstBytes.append(bytes);
    const HttpPictures judged = judgeHttpPictures(answer.contentType, answer.firstBytes);
    if (judged.kind == HttpPictureKind::kUndecided) {
      return size * count;
    }
    takeKind(answer, judged);
    bytes = std::exchange(answer.firstBytes, {});
  }
  if (answer.notPictures) {
    return 0;
  }
  if (answer.stream) {
    for (const QByteArray& part : answer.stream->feed(bytes)) {
      answer.push(part);
    }
    if (answer.stream->overflowed()) {
      answer.overflowed = true;
      return 0;
    }
    return size * count;
  }
  answer.snapshot.append(bytes);
  if (answer.snapshot.size() > MultipartJpegParser::kMaxPartBytes) {
    answer.overflowed = true;
    return 0;
  }
  return size * count;
}

int onProgress(void* context, curl_off_t /*unused*/, curl_off_t /*unused*/, curl_off_t /*unused*/,
               curl_off_t /*unused*/) {
  auto& answer = *static_cast<Answer*>(context);
  if (*answer.stopping) {
    return 1;
  }
  // Connected, but no answer: a camera that hangs is given as long as one
  // that cannot be reached.
  if (answer.status == 0 && std::chrono::steady_clock::now() - answer.started >
                                std::chrono::milliseconds(HttpCameraFeed::kConnectTimeoutMs)) {
    answer.timedOut = true;
    return 1;
  }
  // An answer whose kind its first bytes tell gets as long again for them.
  if (answer.headersEnded && answer.kind == HttpPictureKind::kUndecided &&
      std::chrono::steady_clock::now() - *answer.headersEnded >
          std::chrono::milliseconds(HttpCameraFeed::kConnectTimeoutMs)) {
    answer.sniffTimedOut = true;
    return 1;
  }
  return 0;
}

bool isJpeg(const QByteArray& bytes) {
  return bytes.size() > 3 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
         static_cast<unsigned char>(bytes[1]) == 0xD8;
}

}  // namespace

HttpCameraFeed::HttpCameraFeed(NetworkCamera camera)
    : camera_(std::move(camera)), certificates_(camera_.certSha256) {
  curl::initLibraryOnce();  // made on the UI thread, before its worker starts
  GstElement* made = gst_element_factory_make("appsrc", nullptr);
  source_.reset(static_cast<GstElement*>(gst_object_ref_sink(made)));
  const CapsPtr caps(gst_caps_new_empty_simple("image/jpeg"));
  // A slow moment downstream drops the oldest picture instead of queueing.
  g_object_set(made, "is-live", TRUE, "do-timestamp", TRUE, "format", GST_FORMAT_TIME, "caps",
               caps.get(), "max-buffers", static_cast<guint64>(2), "leaky-type",
               GST_APP_LEAKY_TYPE_DOWNSTREAM, nullptr);
}

HttpCameraFeed::~HttpCameraFeed() { stop(); }

void HttpCameraFeed::start() {
  if (!thread_.joinable()) {
    thread_ = std::thread([this] { run(); });
  }
}

void HttpCameraFeed::stop() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) {
    thread_.join();
  }
}

QString HttpCameraFeed::codec() const {
  const std::lock_guard lock(mutex_);
  return codec_;
}

QString HttpCameraFeed::untrustedCertificate() const {
  const std::lock_guard lock(mutex_);
  return untrustedCertificate_;
}

// A snapshot address is asked on the same handle each time, so a camera
// that keeps the connection open is not asked to accept a new one ten
// times a second.
void HttpCameraFeed::run() {
  const curl::Easy curl(curl_easy_init());
  if (!curl) {
    fail(GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_FAILED, QStringLiteral("out of memory"));
    return;
  }
  configure(curl.get());
  bool snapshot = false;
  do {
    fetch(curl.get(), snapshot);
  } while (snapshot && waitBeforeNextPoll());
}

bool HttpCameraFeed::waitBeforeNextPoll() {
  std::unique_lock lock(mutex_);
  wake_.wait_for(lock, std::chrono::milliseconds(kSnapshotPollMs),
                 [this] { return stopping_.load(); });
  return !stopping_;
}

// The library copies every text it is given here.
void HttpCameraFeed::configure(CURL* handle) {
  curl_easy_setopt(handle, CURLOPT_URL, camera_.address.toUtf8().constData());
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(kConnectTimeoutMs));
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 3L);
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  if (!camera_.user.isEmpty()) {
    // Through the library's own fields, never in the address; whichever of
    // Digest and Basic the camera asks for.
    curl_easy_setopt(handle, CURLOPT_USERNAME, camera_.user.toUtf8().constData());
    curl_easy_setopt(handle, CURLOPT_PASSWORD, camera_.password.toUtf8().constData());
    curl_easy_setopt(handle, CURLOPT_HTTPAUTH, CURLAUTH_ANY);
  }
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &onHeader);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &onBody);
  curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &onProgress);
  curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
  curl::useCertificateCheck(handle, certificates_);
}

// One request. `snapshot` is set when the answer was a single picture, so
// the address is asked again; any failure ends the feed with an error.
void HttpCameraFeed::fetch(CURL* handle, bool& snapshot) {
  snapshot = false;
  Answer answer;
  answer.stopping = &stopping_;
  answer.push = [this](const QByteArray& jpeg) { push(jpeg); };
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, &answer);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &answer);
  curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &answer);
  const CURLcode code = curl_easy_perform(handle);

  if (stopping_) {
    return;
  }
  if (code != CURLE_OK && (certificates_.refused() || code == CURLE_PEER_FAILED_VERIFICATION)) {
    {
      const std::lock_guard lock(mutex_);
      untrustedCertificate_ = certificates_.seenSha256();
    }
    fail(GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_READ, QStringLiteral("certificate not trusted"));
    return;
  }
  // Headers and then silence is a camera that does not answer; some bytes
  // that never told their kind are not pictures.
  const bool silent = answer.sniffTimedOut && answer.firstBytes.isEmpty();
  if (answer.timedOut || silent || code == CURLE_COULDNT_CONNECT ||
      code == CURLE_OPERATION_TIMEDOUT || code == CURLE_COULDNT_RESOLVE_HOST) {
    fail(GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_OPEN_READ,
         QString::fromUtf8(curl_easy_strerror(code)));
    return;
  }
  if (answer.status == 401 || answer.status == 403) {
    fail(GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_NOT_AUTHORIZED,
         QStringLiteral("HTTP %1").arg(answer.status));
    return;
  }
  if (answer.status == 404) {
    fail(GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_NOT_FOUND, QStringLiteral("HTTP 404"));
    return;
  }
  if (answer.status != 200 && answer.status != 0) {
    fail(GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_READ, QStringLiteral("HTTP %1").arg(answer.status));
    return;
  }
  if (answer.notPictures || answer.overflowed || answer.sniffTimedOut ||
      (!answer.stream && code == CURLE_OK && !isJpeg(answer.snapshot))) {
    fail(GST_STREAM_ERROR, GST_STREAM_ERROR_WRONG_TYPE,
         QString::fromUtf8(answer.contentType.isEmpty() ? QByteArray("no content type")
                                                        : answer.contentType));
    return;
  }
  if (code != CURLE_OK) {
    fail(GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_READ, QString::fromUtf8(curl_easy_strerror(code)));
    return;
  }
  if (answer.stream) {
    // The camera ended its stream: the graph ends as an unplugged camera's does.
    gst_app_src_end_of_stream(GST_APP_SRC(source_.get()));
    return;
  }
  {
    const std::lock_guard lock(mutex_);
    codec_ = QStringLiteral("JPEG snapshots");
  }
  push(answer.snapshot);
  snapshot = true;
}

void HttpCameraFeed::push(const QByteArray& jpeg) {
  {
    const std::lock_guard lock(mutex_);
    if (codec_.isEmpty()) {
      codec_ = QStringLiteral("Motion-JPEG");
    }
  }
  if (!isJpeg(jpeg)) {
    return;  // a part that is no picture (a camera's text part, say)
  }
  GstBuffer* buffer = gst_buffer_new_memdup(jpeg.constData(), static_cast<gsize>(jpeg.size()));
  gst_app_src_push_buffer(GST_APP_SRC(source_.get()), buffer);
}

// Posted as the element's own error, so it travels the graph's bus like any
// other failure. The text names the address at most, which holds no secret.
void HttpCameraFeed::fail(GQuark domain, int code, const QString& text) {
  GError* error = g_error_new_literal(domain, code, text.toUtf8().constData());
  gst_element_post_message(source_.get(),
                           gst_message_new_error(GST_OBJECT(source_.get()), error, nullptr));
  g_error_free(error);
}

}  // namespace vigilor::gst

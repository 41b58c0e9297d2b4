#pragma once

#include "GstHandles.h"
#include "NetworkCamera.h"
#include "OpenSslCertificateCheck.h"

#include <curl/curl.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace vigilor::gst {

// Pictures of an HTTP camera, fetched by libcurl on a thread of their own
// and pushed into a live appsrc as JPEG. One request tells what the address
// is, by its Content-Type or, when that names neither, by its first bytes
// (HttpPictureKind): a multipart/x-mixed-replace answer is a Motion-JPEG
// stream, read as it comes; a JPEG answer is a snapshot address, asked again
// every kSnapshotPollMs with never more than one request under way. Any
// other answer, a refused login or a silent server becomes an error on the
// graph's bus, in the GStreamer error domains, naming no secret.
class HttpCameraFeed {
 public:
  static constexpr int kConnectTimeoutMs = 5000;
  static constexpr int kSnapshotPollMs = 100;

  explicit HttpCameraFeed(NetworkCamera camera);
  ~HttpCameraFeed();
  HttpCameraFeed(const HttpCameraFeed&) = delete;
  HttpCameraFeed& operator=(const HttpCameraFeed&) = delete;

  // The live appsrc the pictures go to; made once.
  GstElement* source() const { return source_.get(); }
  // Starts fetching; pictures before the graph runs are dropped.
  void start();
  // Ends the request under way at once and waits for the thread.
  void stop();
  // "Motion-JPEG" or "JPEG snapshots" once the first answer came.
  QString codec() const;
  // The SHA-256 fingerprint of the camera's certificate once it was refused
  // as not trusted; empty otherwise.
  QString untrustedCertificate() const;

 private:
  void run();
  void configure(CURL* handle);
  void fetch(CURL* handle, bool& snapshot);
  void fail(GQuark domain, int code, const QString& text);
  void push(const QByteArray& jpeg);
  bool waitBeforeNextPoll();

  NetworkCamera camera_;
  ElementPtr source_;
  std::thread thread_;
  mutable std::mutex mutex_;  // guards codec_, and stopping_'s changes for wake_
  std::condition_variable wake_;
  std::atomic<bool> stopping_{false};
  QString codec_;
  QString untrustedCertificate_;  // guarded by mutex_
  // https:// only: the system's trust for the camera's name, or the pinned
  // certificate alone.
  tls::CertificateCheck certificates_;
};

}  // namespace vigilor::gst

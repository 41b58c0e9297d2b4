#pragma once

#include "CameraFailure.h"
#include "GstHandles.h"
#include "HttpCameraFeed.h"
#include "NetworkCamera.h"

#include <QByteArray>

#include <memory>
#include <mutex>
#include <optional>

namespace vigilor::gst {

// The source end of the capture graph for one network camera: a bin whose
// "src" pad carries what the camera sends (RTP for decodebin to unpack, or
// JPEG pictures). RTSP runs on rtspsrc with the chosen transport, a 200 ms
// jitter buffer and the login in its own properties; HTTP on the feed
// thread of HttpCameraFeed. The address given to GStreamer never holds the
// user or password. An rtsps:// camera with a pinned certificate is checked
// against nothing but that pin.
class NetworkCameraStream {
 public:
  // How long the camera may take to accept the connection and answer.
  static constexpr int kConnectTimeoutMs = 5000;

  explicit NetworkCameraStream(NetworkCamera camera);
  ~NetworkCameraStream();
  NetworkCameraStream(const NetworkCameraStream&) = delete;
  NetworkCameraStream& operator=(const NetworkCameraStream&) = delete;

  // The bin; null when it could not be made.
  GstElement* source() const { return bin_.get(); }
  // Call once the graph is set to run, and before it is stopped.
  void start();
  void stop();

  const NetworkCamera& camera() const { return camera_; }
  // What the camera sends ("H.264", "H.265", "Motion-JPEG", ...), once known.
  QString codec() const;

  // What went wrong with the graph this stream feeds, in the user's words:
  // the camera named, the host and port where they matter, never the
  // password.
  CameraFailure failure(GstMessage* message) const;
  QString describeFailure(GstMessage* message) const { return failure(message).text; }
  // The camera's certificate, when it was refused as not trusted (HTTPS and
  // RTSPS), as certificateSha256Text() writes it.
  QString untrustedCertificate() const;
  // A camera that sent no picture within `seconds`.
  CameraFailure noPicture(int seconds) const;
  QString noPictureText(int seconds) const { return noPicture(seconds).text; }

 private:
  static void onPadAdded(GstElement* element, GstPad* pad, gpointer self);
  static gboolean onSelectStream(GstElement* element, guint number, GstCaps* caps, gpointer self);
  // The connection and certificate are GIO's, which this header leaves out.
  static gboolean onAcceptCertificate(GstElement* element, gpointer connection,
                                      gpointer certificate, guint errors, gpointer self);
  void pinRtspCertificate(GstElement* rtsp);
  void makeRtspBin();
  void makeHttpBin();
  // The camera refused every SETUP of the transports it was offered.
  bool refusedTransport(const GError& error, const QString& details) const;
  CameraFailure transportFailure() const;

  NetworkCamera camera_;
  ElementPtr bin_;
  std::unique_ptr<HttpCameraFeed> http_;
  mutable std::mutex mutex_;
  QString rtspCodec_;
  // rtsps://: the pinned fingerprint, and the refused certificate's.
  std::optional<QByteArray> rtspPin_;
  QString rtspUntrustedCertificate_;  // guarded by mutex_
};

}  // namespace vigilor::gst

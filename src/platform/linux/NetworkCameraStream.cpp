/*
 * Builds the GStreamer source bin for one network camera and turns what goes wrong into messages
 * for the user. The constructor picks rtspsrc for RTSP addresses and an HttpCameraFeed for
 * anything else. Either way the bin gets a ghost "src" pad: for HTTP it is bound to the feed's pad
 * at once, and for RTSP to the first video pad rtspsrc adds. rtspsrc's callbacks run on its own
 * threads and store the codec name and a refused certificate's fingerprint under mutex_, where
 * codec(), untrustedCertificate() and failure() read them. failure() checks for a refused
 * certificate first, then sorts GStreamer's error domains and codes into CameraFailure kinds.
 */
#include "NetworkCameraStream.h"

#include "CameraAddress.h"
#include "CertificatePin.h"
#include "ServerAddress.h"

#include <QRegularExpression>

// Qt's "signals" keyword would rename a member in GIO's headers.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

namespace vigilor::gst {

namespace {

// GstRTSPLowerTrans bits.
constexpr guint kLowerTransUdp = 0x1;
constexpr guint kLowerTransUdpMulticast = 0x2;
constexpr guint kLowerTransTcp = 0x4;
constexpr guint kJitterBufferMs = 200;

// Maps the transport choice to the lower-transport bits rtspsrc may try. kUdp gives 0x1|0x2 = 0x3
// and kAuto adds TCP for 0x7. kTcp and kInvalid both fall out of the switch to TCP alone, 0x4.
guint rtspProtocols(CameraTransport transport) {
  switch (transport) {
    case CameraTransport::kUdp:
      return kLowerTransUdp | kLowerTransUdpMulticast;
    case CameraTransport::kAuto:
      return kLowerTransUdp | kLowerTransUdpMulticast | kLowerTransTcp;
    case CameraTransport::kTcp:
    case CameraTransport::kInvalid:
      break;
  }
  return kLowerTransTcp;
}

// RTP's encoding names as the user knows the codecs.
QString codecName(const gchar* encoding) {
  // Compares the upper-cased name, so "h264" and "H264" both become "H.264". Any other name, say
  // "vp8", comes back upper-cased as "VP8".
  QString name = fromUtf8(encoding).toUpper();
  if (name == QLatin1String("H264")) {
    return QStringLiteral("H.264");
  }
  if (name == QLatin1String("H265")) {
    return QStringLiteral("H.265");
  }
  if (name == QLatin1String("JPEG")) {
    return QStringLiteral("Motion-JPEG");
  }
  return name;
}

// Reads "media" from the first structure only. Null or empty caps count as not video, so
// select-stream turns them down and pad-added ignores them.
bool isVideo(GstCaps* caps) {
  if (!caps || gst_caps_is_empty(caps)) {
    return false;
  }
  const gchar* media = gst_structure_get_string(gst_caps_get_structure(caps, 0), "media");
  return media != nullptr && g_str_equal(media, "video");
}

// The SHA-256 of the certificate's DER bytes.
QByteArray certificateSha256(GTlsCertificate* certificate) {
  // The "certificate" property yields a reference to the DER bytes, released with
  // g_byte_array_unref below. A certificate without DER bytes gives an empty digest, which can
  // never equal the non-empty pin that onAcceptCertificate requires.
  GByteArray* der = nullptr;
  g_object_get(certificate, "certificate", &der, nullptr);
  if (!der) {
    return {};
  }
  GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
  g_checksum_update(checksum, der->data, der->len);
  // The buffer is sized to SHA-256's 32 bytes. g_checksum_get_digest writes back the length it
  // used, and the truncate keeps just that.
  QByteArray digest(static_cast<qsizetype>(g_checksum_type_get_length(G_CHECKSUM_SHA256)), '\0');
  auto length = static_cast<gsize>(digest.size());
  g_checksum_get_digest(checksum, reinterpret_cast<guint8*>(digest.data()), &length);
  g_checksum_free(checksum);
  g_byte_array_unref(der);
  digest.truncate(static_cast<qsizetype>(length));
  return digest;
}

// A database with no anchors at all: no certificate passes it, so each one
// reaches the accept-certificate handler, which knows the pin.
GTlsDatabase* trustNothingDatabase() {
  // A backend without a file database type gives G_TYPE_INVALID and no database;
  // pinRtspCertificate then drops the pin.
  const GType type = g_tls_backend_get_file_database_type(g_tls_backend_get_default());
  if (type == G_TYPE_INVALID) {
    return nullptr;
  }
  GError* raw = nullptr;
  // The database comes back as a reference the caller must release. Any GError is freed by
  // ErrorPtr on return, and a failed construction gives null.
  gpointer database = g_initable_new(type, nullptr, &raw, nullptr);
  const ErrorPtr error(raw);
  return database ? G_TLS_DATABASE(database) : nullptr;
}

}  // namespace

// The address decides the bin: isRtspAddress picks rtspsrc, and anything else gets the HTTP feed.
NetworkCameraStream::NetworkCameraStream(NetworkCamera camera) : camera_(std::move(camera)) {
  if (isRtspAddress(camera_.address)) {
    makeRtspBin();
  } else {
    makeHttpBin();
  }
}

// stop() runs before the members are destroyed, so the HTTP feed's work ends while its bin still
// exists.
NetworkCameraStream::~NetworkCameraStream() { stop(); }

void NetworkCameraStream::makeRtspBin() {
  // Without rtspsrc no bin is made and bin_ stays null; source() then returns null, which the
  // trial reports as missing elements.
  GstElement* rtsp = gst_element_factory_make("rtspsrc", nullptr);
  if (!rtsp) {
    return;
  }
  // gst_object_ref_sink takes the new bin's floating reference, so bin_ owns it. gst_bin_add then
  // gives rtspsrc to the bin.
  bin_.reset(static_cast<GstElement*>(gst_object_ref_sink(gst_bin_new(nullptr))));
  gst_bin_add(GST_BIN(bin_.get()), rtsp);
  const QByteArray location = camera_.address.toUtf8();
  // tcp-timeout is in microseconds, so kConnectTimeoutMs of 5000 becomes 5,000,000. The login is
  // set separately in user-id and user-pw, and only when a user is given.
  g_object_set(rtsp, "location", location.constData(), "latency", kJitterBufferMs, "protocols",
               rtspProtocols(camera_.transport), "tcp-timeout",
               static_cast<guint64>(kConnectTimeoutMs) * 1000, nullptr);
  if (!camera_.user.isEmpty()) {
    g_object_set(rtsp, "user-id", camera_.user.toUtf8().constData(), "user-pw",
                 camera_.password.toUtf8().constData(), nullptr);
  }
  // The camera's video appears on a pad of its own once the session is set
  // up; until then the bin's output has nothing behind it.
  gst_element_add_pad(bin_.get(), gst_ghost_pad_new_no_target("src", GST_PAD_SRC));
  // Both handlers receive this object as their data, so it must outlive rtspsrc's signals.
  // select-stream filters the streams before they are set up, and pad-added binds the output pad.
  g_signal_connect(rtsp, "select-stream", G_CALLBACK(onSelectStream), this);
  g_signal_connect(rtsp, "pad-added", G_CALLBACK(onPadAdded), this);
  if (camera_.address.startsWith(QLatin1String("rtsps:"), Qt::CaseInsensitive)) {
    pinRtspCertificate(rtsp);
  }
}

// rtspsrc asks its handler only about certificates GIO refused. Without a
// pin that is GIO's check of the system's authorities and the name; with
// one, GIO is given a database that trusts nothing, so every certificate
// comes here and only the pinned one passes, whoever issued it. A pin that
// is no fingerprint matches nothing.
void NetworkCameraStream::pinRtspCertificate(GstElement* rtsp) {
  // A blank pin leaves rtspPin_ unset, so the handler only records refusals. Text that
  // parseCertificateSha256 rejects becomes an empty pin, which no digest equals.
  if (!camera_.certSha256.trimmed().isEmpty()) {
    rtspPin_ = parseCertificateSha256(camera_.certSha256).value_or(QByteArray());
    if (GTlsDatabase* database = trustNothingDatabase()) {
      g_object_set(rtsp, "tls-database", database, nullptr);
      g_object_unref(database);
    } else {
      // Only GIO's stand-in backend makes no database, and it makes no TLS
      // connection either; the pin then takes nothing.
      rtspPin_ = QByteArray();
    }
  }
  // Connected with or without a pin, so any certificate that reaches this handler without matching
  // a pin is recorded for untrustedCertificate().
  g_signal_connect(rtsp, "accept-certificate", G_CALLBACK(onAcceptCertificate), this);
}

// A thread of rtspsrc's.
gboolean NetworkCameraStream::onAcceptCertificate(GstElement* /*unused*/, gpointer /*unused*/,
                                                  gpointer certificate, guint /*unused*/,
                                                  gpointer self) {
  // Accepts at once when the pin is set, non-empty and equal to the certificate's digest.
  // Otherwise it stores the refused certificate's fingerprint under mutex_, or an empty string
  // when there was no certificate, and returns FALSE to reject it.
  auto* stream = static_cast<NetworkCameraStream*>(self);
  const QByteArray sha256 =
      certificate ? certificateSha256(G_TLS_CERTIFICATE(certificate)) : QByteArray();
  if (stream->rtspPin_ && !stream->rtspPin_->isEmpty() && sha256 == *stream->rtspPin_) {
    return TRUE;
  }
  const std::lock_guard lock(stream->mutex_);
  stream->rtspUntrustedCertificate_ = sha256.isEmpty() ? QString() : certificateSha256Text(sha256);
  return FALSE;
}

void NetworkCameraStream::makeHttpBin() {
  http_ = std::make_unique<HttpCameraFeed>(camera_);
  bin_.reset(static_cast<GstElement*>(gst_object_ref_sink(gst_bin_new(nullptr))));
  // The bin takes a reference of its own; the feed keeps one to push into.
  gst_bin_add(GST_BIN(bin_.get()), http_->source());
  // The ghost "src" pad is bound to the feed's own pad straight away, so HTTP needs no pad-added
  // step.
  GstPad* output = gst_element_get_static_pad(http_->source(), "src");
  gst_element_add_pad(bin_.get(), gst_ghost_pad_new("src", output));
  gst_object_unref(output);
}

void NetworkCameraStream::start() {
  // Only the HTTP feed has work of its own to start and stop; rtspsrc follows the pipeline's
  // state.
  if (http_) {
    http_->start();
  }
}

void NetworkCameraStream::stop() {
  if (http_) {
    http_->stop();
  }
}

// Only the camera's video is set up; its sound, if any, is not fetched.
gboolean NetworkCameraStream::onSelectStream(GstElement* /*unused*/, guint /*unused*/,
                                             GstCaps* caps, gpointer /*unused*/) {
  return isVideo(caps) ? TRUE : FALSE;
}

// Streaming thread.
void NetworkCameraStream::onPadAdded(GstElement* /*unused*/, GstPad* pad, gpointer self) {
  // Runs once for each pad rtspsrc adds. Pads whose current caps are not video stay unlinked.
  auto* stream = static_cast<NetworkCameraStream*>(self);
  const CapsPtr caps(gst_pad_get_current_caps(pad));
  if (!isVideo(caps.get())) {
    return;
  }
  GstPad* output = gst_element_get_static_pad(stream->bin_.get(), "src");
  // Only the first video stream is shown; a camera may offer more.
  if (GstPad* target = gst_ghost_pad_get_target(GST_GHOST_PAD(output))) {
    gst_object_unref(target);
  } else {
    gst_ghost_pad_set_target(GST_GHOST_PAD(output), pad);
    const std::lock_guard lock(stream->mutex_);
    stream->rtspCodec_ =
        codecName(gst_structure_get_string(gst_caps_get_structure(caps.get(), 0), "encoding-name"));
  }
  // Releases the reference that gst_element_get_static_pad took on the ghost pad.
  gst_object_unref(output);
}

// HTTP asks the feed. RTSP returns what onPadAdded stored, which stays empty until the first video
// pad appears.
QString NetworkCameraStream::codec() const {
  if (http_) {
    return http_->codec();
  }
  const std::lock_guard lock(mutex_);
  return rtspCodec_;
}

// Gives a sentence naming the camera and a lower-case clause without the name; both state
// `seconds`, so 8 gives "within 8 s".
CameraFailure NetworkCameraStream::noPicture(int seconds) const {
  return {CameraFailure::Kind::kPassing,
          QStringLiteral("The camera \"%1\" sent no picture within %2 s.")
              .arg(camera_.name)
              .arg(seconds),
          QStringLiteral("the camera sent no picture within %1 s").arg(seconds)};
}

// rtspsrc's "no supported stream" comes when every SETUP was refused, the
// way a camera answers a transport it does not offer (RTSP's 461); its text
// is translated, the function named in its details is not.
bool NetworkCameraStream::refusedTransport(const GError& error, const QString& details) const {
  // HTTP cameras have no SETUP step, so they never count as refusing a transport.
  if (http_) {
    return false;
  }
  // Built once and shared by every call. \b461\b matches 461 only as a whole word, so "4610" does
  // not count.
  static const QRegularExpression kUnsupportedTransport(QStringLiteral("\\b461\\b"));
  const QString message = fromUtf8(error.message);
  // True on a stream CODEC_NOT_FOUND error whose details name setup_streams or whose message
  // mentions transport protocols. It is also true when 461 appears on its own in the message or in
  // the details.
  return (error.domain == GST_STREAM_ERROR && error.code == GST_STREAM_ERROR_CODEC_NOT_FOUND &&
          (details.contains(QLatin1String("setup_streams")) ||
           message.contains(QLatin1String("transport protocols")))) ||
         message.contains(kUnsupportedTransport) || details.contains(kUnsupportedTransport);
}

// Words the refusal by the chosen transport. UDP suggests TCP or Automatic, and Automatic says
// both transports failed. TCP, like kInvalid, suggests UDP or Automatic.
CameraFailure NetworkCameraStream::transportFailure() const {
  const QString name = camera_.name;
  switch (camera_.transport) {
    case CameraTransport::kUdp:
      return {CameraFailure::Kind::kTransport,
              QStringLiteral("The camera \"%1\" does not send over UDP: choose TCP or Automatic "
                             "as its transport.")
                  .arg(name),
              QStringLiteral("the camera does not send over UDP")};
    case CameraTransport::kAuto:
      return {CameraFailure::Kind::kTransport,
              QStringLiteral("The camera \"%1\" sends neither over UDP nor over TCP.").arg(name),
              QStringLiteral("the camera sends neither over UDP nor over TCP")};
    case CameraTransport::kTcp:
    case CameraTransport::kInvalid:
      break;
  }
  return {CameraFailure::Kind::kTransport,
          QStringLiteral("The camera \"%1\" does not send over TCP: choose UDP or Automatic as "
                         "its transport.")
              .arg(name),
          QStringLiteral("the camera does not send over TCP")};
}

// The HTTP feed keeps its own record. RTSP returns the fingerprint onAcceptCertificate last
// stored, which is empty when no certificate was refused.
QString NetworkCameraStream::untrustedCertificate() const {
  if (http_) {
    return http_->untrustedCertificate();
  }
  const std::lock_guard lock(mutex_);
  return rtspUntrustedCertificate_;
}

CameraFailure NetworkCameraStream::failure(GstMessage* message) const {
  using Kind = CameraFailure::Kind;
  const QString name = camera_.name;
  // When a certificate was refused, that reason wins over whatever error or end of stream the
  // message carries.
  if (!untrustedCertificate().isEmpty()) {
    return {Kind::kCertificate,
            QStringLiteral("The camera \"%1\" cannot be opened.\n").arg(name) +
                untrustedCertificateLine(cameraHostAndPort(camera_.address)),
            QStringLiteral("the camera's certificate is not trusted")};
  }
  // An EOS message holds no GError, so it is handled before the message is parsed as an error.
  if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS) {
    return {Kind::kPassing, QStringLiteral("The camera \"%1\" ended its stream.").arg(name),
            QStringLiteral("the camera ended its stream")};
  }
  GError* raw = nullptr;
  gchar* rawDebug = nullptr;
  gst_message_parse_error(message, &raw, &rawDebug);
  const ErrorPtr error(raw);
  const CharPtr debug(rawDebug);
  // An error message that carries no GError gets the plain "failed" text.
  if (!error) {
    return {Kind::kPassing, QStringLiteral("The camera \"%1\" failed.").arg(name),
            QStringLiteral("the camera failed")};
  }
  const QString details = fromUtf8(debug.get());
  // A refused connection, and a connection where nothing answered.
  const bool unanswered =
      error->domain == GST_RESOURCE_ERROR &&
      (error->code == GST_RESOURCE_ERROR_OPEN_READ ||
       error->code == GST_RESOURCE_ERROR_OPEN_READ_WRITE ||
       (error->code == GST_RESOURCE_ERROR_READ &&
        (details.contains(QLatin1String("Timeout"), Qt::CaseInsensitive) ||
         fromUtf8(error->message).contains(QLatin1String("Timeout"), Qt::CaseInsensitive))));
  // OPEN_READ and OPEN_READ_WRITE count as unanswered outright. READ counts only when "Timeout",
  // in any letter case, is in the details or the message. The time shown is kConnectTimeoutMs /
  // 1000 = 5 s, at the host and port from cameraHostAndPort.
  if (unanswered) {
    const QString where = cameraHostAndPort(camera_.address);
    const int seconds = kConnectTimeoutMs / 1000;
    return {Kind::kPassing,
            QStringLiteral("The camera \"%1\" did not answer at %2 within %3 s.")
                .arg(name, where)
                .arg(seconds),
            QStringLiteral("the camera did not answer at %1 within %2 s").arg(where).arg(seconds)};
  }
  // Of the resource codes, only NOT_AUTHORIZED and NOT_FOUND get advice of their own; the others
  // fall through to the later checks.
  if (error->domain == GST_RESOURCE_ERROR) {
    switch (error->code) {
      case GST_RESOURCE_ERROR_NOT_AUTHORIZED:
        return {Kind::kLogin,
                QStringLiteral("The camera \"%1\" refused the user name or password. Check them "
                               "with \"Edit...\" in the video source list.")
                    .arg(name),
                QStringLiteral("the camera refused the user name or password")};
      case GST_RESOURCE_ERROR_NOT_FOUND:
        return {Kind::kNotStream,
                QStringLiteral("The camera \"%1\" has no stream at this address: check the path "
                               "after the host name.")
                    .arg(name),
                QStringLiteral("the camera has no stream at this address")};
      default:
        break;
    }
  }
  // WRONG_TYPE's message is quoted as what the server sent.
  if (error->domain == GST_STREAM_ERROR && error->code == GST_STREAM_ERROR_WRONG_TYPE) {
    const QString sent = fromUtf8(error->message);
    return {Kind::kNotStream,
            QStringLiteral("The address of camera \"%1\" is not a camera stream: the server sent "
                           "%2.")
                .arg(name, sent),
            QStringLiteral("the address is not a camera stream: the server sent %1").arg(sent)};
  }
  // Checked before the codec branch below, because a refused SETUP also arrives as
  // CODEC_NOT_FOUND.
  if (refusedTransport(*error, details)) {
    return transportFailure();
  }
  // A missing plugin, an unknown codec and a failed decode all read as a codec this computer
  // cannot handle. With no codec known yet, the text says "a codec".
  if ((error->domain == GST_CORE_ERROR && error->code == GST_CORE_ERROR_MISSING_PLUGIN) ||
      (error->domain == GST_STREAM_ERROR && (error->code == GST_STREAM_ERROR_CODEC_NOT_FOUND ||
                                             error->code == GST_STREAM_ERROR_DECODE))) {
    const QString sent = codec().isEmpty() ? QStringLiteral("a codec") : codec();
    return {
        Kind::kCodec,
        QStringLiteral("The camera \"%1\" sends %2, which nothing on this computer can "
                       "decode.")
            .arg(name, sent),
        QStringLiteral("the camera sends %1, which nothing on this computer can decode").arg(sent)};
  }
  // Anything left shows GStreamer's own message after the camera's name.
  const QString said = fromUtf8(error->message);
  return {Kind::kPassing, QStringLiteral("The camera \"%1\" failed: %2").arg(name, said),
          QStringLiteral("the camera failed: %1").arg(said)};
}

}  // namespace vigilor::gst

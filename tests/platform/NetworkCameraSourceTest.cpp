#include "CameraAddress.h"
#include "EventWait.h"
#include "GstVideoSource.h"
#include "LibJpegWriter.h"
#include "NetworkCameraStream.h"
#include "QStringPrinter.h"
#include "TempDir.h"
#include "TestServers.h"

#include <QElapsedTimer>
#include <QImage>

#include <gtest/gtest.h>

// Qt's "signals" keyword would rename a member in GIO's headers.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

#include <functional>
#include <memory>

namespace vigilor {
namespace {

using test::ServerProcess;
using test::TempDir;
using test::waitUntil;

const QString kUser = QStringLiteral("admin");
// Every character that breaks a password put into a URL.
const QString kPassword = QStringLiteral("p@ss:#%w/?");

NetworkCamera cameraAt(const QString& address, const QString& user = {},
                       const QString& password = {}) {
  return {QStringLiteral("Porch"), address, user, password, CameraTransport::kTcp, {}};
}

// The trial's result, waited for on the event loop.
VideoSource::CameraTrial tryCamera(GstVideoSource& source, const NetworkCamera& camera) {
  std::optional<VideoSource::CameraTrial> result;
  source.tryNetworkCamera(camera, [&](const VideoSource::CameraTrial& trial) { result = trial; });
  EXPECT_TRUE(waitUntil([&] { return result.has_value(); }, 15'000));
  return result.value_or(VideoSource::CameraTrial{{}, {}, QStringLiteral("no result")});
}

// The RTSP test server: a moving picture as H.264, H.265 and JPEG.
struct RtspCamera {
  explicit RtspCamera(QStringList arguments = {})
      : server(QStringLiteral("rtsp_server.py"), std::move(arguments)) {}
  QString url(const QString& mount) const {
    return QStringLiteral("rtsp://127.0.0.1:%1/%2").arg(server.port()).arg(mount);
  }
  ServerProcess server;
};

// The HTTP test camera: Motion-JPEG at /, a snapshot address and a web page.
struct HttpCamera {
  explicit HttpCamera(QStringList arguments = {}) {
    LibJpegWriter jpeg;
    QImage picture(320, 240, QImage::Format_BGR888);
    picture.fill(QColor(200, 120, 40));
    EXPECT_EQ(jpeg.write(picture, dir.path(QStringLiteral("0.jpg"))), QString());
    server = std::make_unique<ServerProcess>(
        QStringLiteral("mjpeg_server.py"),
        QStringList{QStringLiteral("--frames"), dir.path()} + arguments);
  }
  QString url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(server->port()).arg(path);
  }
  TempDir dir;
  std::unique_ptr<ServerProcess> server;
};

// ffmpeg's own Motion-JPEG server, which labels its stream
// application/octet-stream; it serves one client.
struct FfmpegCamera {
  QString url() const { return QStringLiteral("http://127.0.0.1:%1/cam").arg(server.port()); }
  ServerProcess server{QStringLiteral("ffmpeg_mjpeg_server.py"), {}};
};

const QStringList kLabelledAsOctets{QStringLiteral("--label"),
                                    QStringLiteral("application/octet-stream")};

TEST(NetworkCameraSourceTest, NetworkCamerasAreListedAfterTheDevicesAndOpenByTheirRow) {
  RtspCamera rtsp;
  GstVideoSource source;
  const int devices = static_cast<int>(source.deviceNames().size());
  source.setNetworkCameras({cameraAt(rtsp.url(QStringLiteral("h264")))});
  ASSERT_EQ(source.deviceNames().size(), devices + 1);
  EXPECT_EQ(source.deviceNames().last(), QStringLiteral("Porch"));
  EXPECT_EQ(source.refreshDevices().last(), QStringLiteral("Porch")) << "kept by a refresh";

  ASSERT_EQ(source.open(devices).text, QString());
  QImage frame;
  ASSERT_TRUE(waitUntil([&] { return source.grabFrame(frame); }));
  EXPECT_EQ(frame.size(), QSize(320, 240));
  source.close();
  EXPECT_FALSE(source.isActive());
}

// A camera with a detection stream is watched on it, logged in as the
// camera; without one, on its main address. A detection stream that fails
// is reported under the camera's name, without the password.
TEST(NetworkCameraSourceTest, TheLivePictureComesFromTheDetectionStream) {
  RtspCamera rtsp({QStringLiteral("--user"), kUser, QStringLiteral("--password"), kPassword,
                   QStringLiteral("--width"), QStringLiteral("640"), QStringLiteral("--height"),
                   QStringLiteral("480"), QStringLiteral("--sub"), QStringLiteral("320x240")});
  GstVideoSource source;
  const int devices = static_cast<int>(source.deviceNames().size());
  const struct {
    QString detect;
    QSize size;
    QString failure;
  } cases[] = {
      {rtsp.url(QStringLiteral("h264sub")), QSize(320, 240), {}},
      {rtsp.url(QStringLiteral("jpegsub")), QSize(320, 240), {}},
      {{}, QSize(640, 480), {}},
      {rtsp.url(QStringLiteral("nothing")), {}, QStringLiteral("has no stream at this address")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.detect.toStdString());
    NetworkCamera camera = cameraAt(rtsp.url(QStringLiteral("h264")), kUser, kPassword);
    camera.detectAddress = c.detect;
    source.setNetworkCameras({camera});
    const QString opened = source.open(devices).text;
    if (!c.failure.isEmpty()) {
      EXPECT_TRUE(opened.startsWith(QStringLiteral("The camera \"Porch\"")))
          << opened.toStdString();
      EXPECT_TRUE(opened.contains(c.failure)) << opened.toStdString();
      EXPECT_FALSE(opened.contains(kPassword));
      EXPECT_FALSE(source.isActive());
      continue;
    }
    ASSERT_EQ(opened, QString());
    QImage frame;
    ASSERT_TRUE(waitUntil([&] { return source.grabFrame(frame); }));
    EXPECT_EQ(frame.size(), c.size);
    source.close();
  }
}

// A snapshot address gives one picture per request: it is asked again and
// again, one request at a time, on one login.
TEST(NetworkCameraSourceTest, ASnapshotAddressIsAskedAgainForEachPicture) {
  HttpCamera http({QStringLiteral("--user"), kUser, QStringLiteral("--password"), kPassword});
  GstVideoSource source;
  source.setNetworkCameras({cameraAt(http.url(QStringLiteral("/snapshot.jpg")), kUser, kPassword)});
  ASSERT_EQ(source.open(static_cast<int>(source.deviceNames().size()) - 1).text, QString());
  EXPECT_TRUE(waitUntil([&] { return source.frameCount() >= 5; }));
  source.close();
}

// Pictures labelled application/octet-stream are known by their first
// bytes, alike on the live graph and in Try: ffmpeg's stream, and a test
// camera's stream and snapshots with that label.
TEST(NetworkCameraSourceTest, PicturesLabelledAsOctetsAreKnownByTheirFirstBytes) {
  const HttpCamera labelled(kLabelledAsOctets);
  GstVideoSource source;
  const int row = static_cast<int>(source.deviceNames().size());
  for (const QString& path : {QStringLiteral("/"), QStringLiteral("/snapshot.jpg")}) {
    SCOPED_TRACE(path.toStdString());
    source.setNetworkCameras({cameraAt(labelled.url(path))});
    ASSERT_EQ(source.open(row).text, QString());
    EXPECT_TRUE(waitUntil([&] { return source.frameCount() >= 5; }));
    source.close();
  }
  {
    const FfmpegCamera ffmpeg;
    source.setNetworkCameras({cameraAt(ffmpeg.url())});
    ASSERT_EQ(source.open(row).text, QString());
    EXPECT_TRUE(waitUntil([&] { return source.frameCount() >= 5; }));
    QImage frame;
    ASSERT_TRUE(source.grabFrame(frame));
    EXPECT_EQ(frame.size(), QSize(320, 240));
    source.close();
  }

  const FfmpegCamera ffmpeg;  // another: each serves one client
  const struct {
    QString address;
    QString codec;
  } cases[] = {
      {ffmpeg.url(), QStringLiteral("Motion-JPEG")},
      {labelled.url(QStringLiteral("/")), QStringLiteral("Motion-JPEG")},
      {labelled.url(QStringLiteral("/snapshot.jpg")), QStringLiteral("JPEG snapshots")},
  };
  for (const auto& [address, codec] : cases) {
    SCOPED_TRACE(address.toStdString());
    const VideoSource::CameraTrial trial = tryCamera(source, cameraAt(address));
    EXPECT_EQ(trial.error, QString());
    EXPECT_EQ(trial.picture.size(), QSize(320, 240));
    EXPECT_EQ(trial.codec, codec);
  }
}

// Each codec a camera sends, through the Try button's path, with its size and
// name; a camera asking for Digest authentication gets the password through
// the element's own property, whatever it holds.
TEST(NetworkCameraSourceTest, TryShowsThePictureSizeAndCodecOfEachStream) {
  const QStringList login{QStringLiteral("--user"), kUser, QStringLiteral("--password"), kPassword};
  RtspCamera rtsp(login);
  HttpCamera http(login);
  GstVideoSource source;
  const struct {
    QString address;
    QString codec;
  } cases[] = {
      {rtsp.url(QStringLiteral("h264")), QStringLiteral("H.264")},
      {rtsp.url(QStringLiteral("h265")), QStringLiteral("H.265")},
      {rtsp.url(QStringLiteral("jpeg")), QStringLiteral("Motion-JPEG")},
      {http.url(QStringLiteral("/")), QStringLiteral("Motion-JPEG")},
      {http.url(QStringLiteral("/snapshot.jpg")), QStringLiteral("JPEG snapshots")},
  };
  for (const auto& [address, codec] : cases) {
    SCOPED_TRACE(address.toStdString());
    const VideoSource::CameraTrial trial = tryCamera(source, cameraAt(address, kUser, kPassword));
    EXPECT_EQ(trial.error, QString());
    EXPECT_EQ(trial.picture.size(), QSize(320, 240));
    EXPECT_EQ(trial.codec, codec);
  }
}

// A camera with a certificate of its own making, over HTTPS and RTSPS:
// refused, with the camera and its address named; pinned, its picture
// comes, also in the open graph; a new certificate at the same address is
// refused again.
TEST(NetworkCameraSourceTest, ATlsCameraIsTrustedOnlyByItsPinnedCertificate) {
  // A test camera started with these arguments (and its TLS folder); the
  // server stays up as long as the handle.
  using Start = std::function<std::shared_ptr<ServerProcess>(const QStringList&)>;
  const struct {
    QString address;  // %1 for the port
    Start start;
  } cases[] = {
      {QStringLiteral("https://127.0.0.1:%1/"),
       [](const QStringList& arguments) {
         auto camera = std::make_shared<HttpCamera>(arguments);
         return std::shared_ptr<ServerProcess>(camera, camera->server.get());
       }},
      {QStringLiteral("rtsps://127.0.0.1:%1/h264"),
       [](const QStringList& arguments) {
         return std::make_shared<ServerProcess>(QStringLiteral("rtsp_server.py"), arguments);
       }},
  };
  GstVideoSource source;
  const int devices = static_cast<int>(source.deviceNames().size());
  for (const auto& [address, start] : cases) {
    SCOPED_TRACE(address.toStdString());
    TempDir tls;
    std::shared_ptr<ServerProcess> camera = start({QStringLiteral("--tls"), tls.path()});
    const int port = camera->port();
    const QString sha256 = test::certificateFileSha256(tls.path(QStringLiteral("cert.pem")));
    NetworkCamera porch = cameraAt(address.arg(port));
    VideoSource::CameraTrial trial = tryCamera(source, porch);
    EXPECT_EQ(trial.error, QStringLiteral("The camera \"Porch\" cannot be opened.\nThe "
                                          "certificate of the server \"127.0.0.1:%1\" is not "
                                          "trusted.")
                               .arg(port));
    EXPECT_EQ(trial.untrustedCertificate, sha256);

    porch.certSha256 = sha256;
    trial = tryCamera(source, porch);
    EXPECT_EQ(trial.error, QString());
    EXPECT_EQ(trial.picture.size(), QSize(320, 240));
    source.setNetworkCameras({porch});
    ASSERT_EQ(source.open(devices).text, QString());
    QImage frame;
    EXPECT_TRUE(waitUntil([&] { return source.grabFrame(frame); }));
    source.close();

    camera.reset();
    TempDir renewed;
    camera = start(
        {QStringLiteral("--tls"), renewed.path(), QStringLiteral("--port"), QString::number(port)});
    trial = tryCamera(source, porch);
    EXPECT_TRUE(trial.picture.isNull());
    EXPECT_EQ(trial.untrustedCertificate,
              test::certificateFileSha256(renewed.path(QStringLiteral("cert.pem"))));
    source.setNetworkCameras({porch});
    const CameraFailure opened = source.open(devices);
    EXPECT_EQ(opened.kind, CameraFailure::Kind::kCertificate) << opened.text.toStdString();
  }
}

// GIO's own check of a pinned rtsps:// camera trusts no authority: else a
// certificate the system trusts would pass without the pin being asked.
// Roots the system trusts stand for such a certificate.
TEST(NetworkCameraSourceTest, APinnedRtspsCameraTrustsNoAuthority) {
  gst_init(nullptr, nullptr);
  struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
  };
  struct CertificatesFree {
    void operator()(GList* list) const { g_list_free_full(list, g_object_unref); }
  };
  const std::unique_ptr<GTlsDatabase, GObjectUnref> system(
      g_tls_backend_get_default_database(g_tls_backend_get_default()));
  ASSERT_NE(system, nullptr);
  const std::unique_ptr<GList, CertificatesFree> roots(
      g_tls_certificate_list_new_from_file("/etc/ssl/certs/ca-certificates.crt", nullptr));
  if (!roots) {
    GTEST_SKIP() << "the system's trusted roots are not installed";
  }
  auto* root = G_TLS_CERTIFICATE(roots->data);
  const auto verify = [&](GTlsDatabase* database) {
    return g_tls_database_verify_chain(database, root, G_TLS_DATABASE_PURPOSE_AUTHENTICATE_SERVER,
                                       nullptr, nullptr, G_TLS_DATABASE_VERIFY_NONE, nullptr,
                                       nullptr);
  };
  ASSERT_EQ(verify(system.get()), 0) << "the system trusts its own root";

  const QString pinned = QStringLiteral("AB").repeated(32);
  for (const QString& pin : {QString(), pinned}) {
    SCOPED_TRACE(pin.toStdString());
    NetworkCamera camera = cameraAt(QStringLiteral("rtsps://127.0.0.1:1/h264"));
    camera.certSha256 = pin;
    const gst::NetworkCameraStream stream(camera);
    ASSERT_NE(stream.source(), nullptr);
    auto* rtsp = static_cast<GstElement*>(GST_BIN_CHILDREN(GST_BIN(stream.source()))->data);
    GTlsDatabase* raw = nullptr;
    g_object_get(rtsp, "tls-database", &raw, nullptr);
    const std::unique_ptr<GTlsDatabase, GObjectUnref> database(raw);
    if (pin.isEmpty()) {
      EXPECT_EQ(database, nullptr) << "GIO's default check";
    } else {
      ASSERT_NE(database, nullptr);
      EXPECT_TRUE(verify(database.get()) & G_TLS_CERTIFICATE_UNKNOWN_CA);
    }
  }
}

// What the user reads when a camera cannot be opened: the camera named, the
// cause in our words, the host and port where they help, never the password.
TEST(NetworkCameraSourceTest, EachFailureGetsItsOwnTextWithoutThePassword) {
  RtspCamera rtsp({QStringLiteral("--user"), kUser, QStringLiteral("--password"), kPassword});
  HttpCamera http({QStringLiteral("--user"), kUser, QStringLiteral("--password"), kPassword});
  const HttpCamera labelled(kLabelledAsOctets);
  test::SilentServer silent("", {});
  // Headers that leave the kind to the first bytes, then silence: before
  // any byte, and within a part's headers.
  const QByteArray octets = "HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\n";
  test::SilentServer silentBody(octets, {});
  test::SilentServer stalledPart(octets + "\r\n--frame\r\nContent-Type: image/jpeg", {});
  GstVideoSource source;
  const QString wrong = QStringLiteral("wrong-%1").arg(kPassword);
  const struct {
    NetworkCamera camera;
    QString expected;
  } cases[] = {
      {cameraAt(rtsp.url(QStringLiteral("h264")), kUser, wrong),
       QStringLiteral("refused the user name or password")},
      {cameraAt(http.url(QStringLiteral("/")), kUser, wrong),
       QStringLiteral("refused the user name or password")},
      {cameraAt(rtsp.url(QStringLiteral("nothing")), kUser, kPassword),
       QStringLiteral("has no stream at this address")},
      {cameraAt(http.url(QStringLiteral("/page.html")), kUser, kPassword),
       QStringLiteral("is not a camera stream: the server sent text/html")},
      {cameraAt(labelled.url(QStringLiteral("/page.html"))),
       QStringLiteral("is not a camera stream: the server sent application/octet-stream")},
      {cameraAt(QStringLiteral("http://") + stalledPart.address() + QStringLiteral("/video")),
       QStringLiteral("is not a camera stream: the server sent application/octet-stream")},
      {cameraAt(QStringLiteral("http://") + silentBody.address() + QStringLiteral("/video")),
       QStringLiteral("did not answer at %1 within 5 s").arg(silentBody.address())},
      {cameraAt(QStringLiteral("rtsp://") + silent.address() + QStringLiteral("/live")),
       QStringLiteral("did not answer at %1 within 5 s").arg(silent.address())},
      {cameraAt(QStringLiteral("http://") + silent.address() + QStringLiteral("/video")),
       QStringLiteral("did not answer at %1 within 5 s").arg(silent.address())},
  };
  for (const auto& [camera, expected] : cases) {
    SCOPED_TRACE(camera.address.toStdString());
    const VideoSource::CameraTrial trial = tryCamera(source, camera);
    EXPECT_TRUE(trial.error.startsWith(QStringLiteral("The camera \"Porch\"")) ||
                trial.error.startsWith(QStringLiteral("The address of camera \"Porch\"")))
        << trial.error.toStdString();
    EXPECT_TRUE(trial.error.contains(expected)) << trial.error.toStdString();
    EXPECT_FALSE(
        trial.error.contains(camera.password.isEmpty() ? QStringLiteral("\x01") : camera.password));
  }
}

// Failures that the servers here cannot provoke, as GStreamer reports them.
TEST(NetworkCameraSourceTest, ACodecNothingDecodesIsNamedAndOtherFailuresKeepTheirText) {
  gst_init(nullptr, nullptr);
  const gst::NetworkCameraStream stream(cameraAt(QStringLiteral("rtsp://cam.local/s1")));
  const struct {
    GQuark domain;
    int code;
    const char* message;
    QString expected;
  } cases[] = {
      {GST_CORE_ERROR, GST_CORE_ERROR_MISSING_PLUGIN, "missing a plug-in",
       QStringLiteral("The camera \"Porch\" sends a codec, which nothing on this computer can "
                      "decode.")},
      {GST_STREAM_ERROR, GST_STREAM_ERROR_CODEC_NOT_FOUND, "no decoder",
       QStringLiteral("The camera \"Porch\" sends a codec, which nothing on this computer can "
                      "decode.")},
      {GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_OPEN_READ_WRITE, "Could not open",
       QStringLiteral("The camera \"Porch\" did not answer at cam.local:554 within 5 s.")},
      {GST_STREAM_ERROR, GST_STREAM_ERROR_FAILED, "Internal data stream error.",
       QStringLiteral("The camera \"Porch\" failed: Internal data stream error.")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    GError* error = g_error_new_literal(c.domain, c.code, c.message);
    const gst::MessagePtr message(gst_message_new_error(nullptr, error, nullptr));
    g_error_free(error);
    EXPECT_EQ(stream.describeFailure(message.get()), c.expected);
  }
  const gst::MessagePtr ended(gst_message_new_eos(nullptr));
  EXPECT_EQ(stream.describeFailure(ended.get()),
            QStringLiteral("The camera \"Porch\" ended its stream."));
}

// rtspsrc says "no supported stream" when the camera refused every SETUP,
// as it does for a transport it does not offer, and a camera may answer 461
// in so many words: each transport chosen gets the text that names it, and
// waiting cannot mend it.
TEST(NetworkCameraSourceTest, ARefusedTransportIsNamedForTheTransportChosen) {
  gst_init(nullptr, nullptr);
  const struct {
    GQuark domain;
    int code;
    const char* message;
    const char* debug;
  } refusals[] = {
      {GST_STREAM_ERROR, GST_STREAM_ERROR_CODEC_NOT_FOUND,
       "No supported stream was found. You might need to allow more transport protocols or may "
       "otherwise be missing the right GStreamer RTSP extension plugin.",
       "../gst/rtsp/gstrtspsrc.c(7894): gst_rtspsrc_setup_streams_start (): "
       "/GstPipeline:pipeline0/GstRTSPSrc:rtspsrc0"},
      {GST_STREAM_ERROR, GST_STREAM_ERROR_CODEC_NOT_FOUND, "Translated text",
       "gst_rtspsrc_setup_streams_start (): /GstRTSPSrc:rtspsrc0"},
      {GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_WRITE,
       "Got error response: 461 (Unsupported transport).", nullptr},
  };
  const struct {
    CameraTransport transport;
    QString text;
    QString reason;
  } transports[] = {
      {CameraTransport::kTcp,
       QStringLiteral("The camera \"Porch\" does not send over TCP: choose UDP or Automatic as its "
                      "transport."),
       QStringLiteral("the camera does not send over TCP")},
      {CameraTransport::kUdp,
       QStringLiteral("The camera \"Porch\" does not send over UDP: choose TCP or Automatic as its "
                      "transport."),
       QStringLiteral("the camera does not send over UDP")},
      {CameraTransport::kAuto,
       QStringLiteral("The camera \"Porch\" sends neither over UDP nor over TCP."),
       QStringLiteral("the camera sends neither over UDP nor over TCP")},
  };
  for (const auto& t : transports) {
    NetworkCamera camera = cameraAt(QStringLiteral("rtsp://cam.local/s1"));
    camera.transport = t.transport;
    const gst::NetworkCameraStream stream(camera);
    for (const auto& r : refusals) {
      SCOPED_TRACE(t.reason.toStdString() + " / " + r.message);
      GError* error = g_error_new_literal(r.domain, r.code, r.message);
      const gst::MessagePtr message(gst_message_new_error(nullptr, error, r.debug));
      g_error_free(error);
      const CameraFailure failure = stream.failure(message.get());
      EXPECT_EQ(failure.text, t.text);
      EXPECT_EQ(failure.reason, t.reason);
      EXPECT_TRUE(failure.lasting());
    }
  }
}

// VLC's RTSP server sends over UDP only and answers a SETUP for TCP with
// "461 Unsupported transport": TCP is refused with the text that says so,
// through the Try button and when opened; UDP, and Automatic, which tries
// UDP first, bring its pictures.
TEST(NetworkCameraSourceTest, AVlcCameraRefusesTcpInItsOwnWordsAndSendsOverUdp) {
  test::VlcRtspCamera vlc;
  ASSERT_FALSE(vlc.url().isEmpty());
  const QString refused = QStringLiteral(
      "The camera \"Porch\" does not send over TCP: choose UDP or Automatic as its transport.");
  GstVideoSource source;
  for (const CameraTransport transport :
       {CameraTransport::kTcp, CameraTransport::kUdp, CameraTransport::kAuto}) {
    SCOPED_TRACE(static_cast<int>(transport));
    NetworkCamera camera = cameraAt(vlc.url());
    camera.transport = transport;
    const VideoSource::CameraTrial trial = tryCamera(source, camera);
    source.setNetworkCameras({camera});
    const CameraFailure opened = source.open(static_cast<int>(source.deviceNames().size()) - 1);
    if (transport == CameraTransport::kTcp) {
      EXPECT_EQ(trial.error, refused);
      EXPECT_EQ(opened.text, refused);
      EXPECT_EQ(opened.kind, CameraFailure::Kind::kTransport);
      EXPECT_FALSE(source.isActive());
      continue;
    }
    EXPECT_EQ(trial.error, QString());
    EXPECT_EQ(trial.picture.size(), QSize(320, 240));
    EXPECT_EQ(trial.codec, QStringLiteral("H.264"));
    ASSERT_EQ(opened.text, QString());
    EXPECT_TRUE(waitUntil([&] { return source.frameCount() >= 15; }));
    QImage frame;
    EXPECT_TRUE(source.grabFrame(frame));
    EXPECT_EQ(frame.size(), QSize(320, 240));
    source.close();
  }
}

// The sink keeps only the newest picture, so a watcher that looks late sees
// the present, not a queue: pictures stamped with their making time are
// never older than the jitter buffer and a frame or two, however long it
// runs (VIGILOR_FRESHNESS_SECONDS stretches the run, to an hour say).
TEST(NetworkCameraSourceTest, ThePictureStaysFreshWhileTheWatcherIsSlow) {
  RtspCamera rtsp({QStringLiteral("--stamp"), QStringLiteral("--width"), QStringLiteral("512"),
                   QStringLiteral("--height"), QStringLiteral("288")});
  GstVideoSource source;
  source.setNetworkCameras({cameraAt(rtsp.url(QStringLiteral("h264")))});
  ASSERT_EQ(source.open(static_cast<int>(source.deviceNames().size()) - 1).text, QString());
  // The stamp: 32 blocks of 16 pixels along the top, white for a one bit.
  const auto stampOf = [](const QImage& frame) {
    std::uint32_t millis = 0;
    for (int bit = 0; bit < 32; ++bit) {
      millis = (millis << 1) | (qGray(frame.pixel(bit * 16 + 8, 8)) > 128 ? 1u : 0u);
    }
    return millis;
  };
  bool ok = false;
  const int seconds = qEnvironmentVariableIntValue("VIGILOR_FRESHNESS_SECONDS", &ok);
  const qint64 runMs = (ok && seconds > 0 ? seconds : 20) * 1000LL;
  QElapsedTimer elapsed;
  elapsed.start();
  std::int64_t worstMs = 0;
  int looks = 0;
  while (elapsed.elapsed() < runMs) {
    QImage frame;
    if (source.grabFrame(frame)) {
      const auto now = static_cast<std::uint32_t>(QDateTime::currentMSecsSinceEpoch());
      worstMs = std::max<std::int64_t>(worstMs, static_cast<std::int32_t>(now - stampOf(frame)));
      ++looks;
    }
    // A watcher far slower than the camera's 15 pictures a second.
    test::runEventsFor(700);
  }
  EXPECT_GT(looks, 10);
  EXPECT_LT(worstMs, 1500) << "the oldest picture seen";
  EXPECT_GE(worstMs, 0);
}

}  // namespace
}  // namespace vigilor

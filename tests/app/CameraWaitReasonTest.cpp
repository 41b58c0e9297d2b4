/*
 * Runs the main window against real camera servers that fail every connection for one lasting
 * reason, and checks the status bar text and the single message box that result. Each case builds
 * a StartedCamera through its start function. The test writes a settings file that points the one
 * network camera at that address, puts the case's password into an in-memory keyring, and shows
 * the window through PlatformServices with a fake UI and shell. The StartedCamera is declared
 * before the window, so the server process, the frame folder and any ranked-out decoders are still
 * alive while the window keeps retrying. DecodersRankedOut changes GStreamer's process-wide plugin
 * ranks until it is destroyed.
 */
#include "EventWait.h"
#include "FakeUi.h"
#include "LibJpegWriter.h"
#include "MainWindow.h"
#include "MemorySecretStore.h"
#include "PlatformServices.h"
#include "QStringPrinter.h"
#include "RecordingShell.h"
#include "TempDir.h"
#include "TestServers.h"

#include <QImage>

#include <gst/gst.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace vigilor {
namespace {

using test::ServerProcess;
using test::TempDir;

// The user name every test server is started with. kPassword is the right password; the login
// cases store a different one in the keyring.
const QString kUser = QStringLiteral("admin");
const QString kPassword = QStringLiteral("p@ss#1");

// While it lives, no decoder of `caps` is picked by decodebin: a computer
// without that decoder.
class DecodersRankedOut {
 public:
  // Sets every decoder factory whose sink pad can take `caps` to GST_RANK_NONE and remembers each
  // one's former rank for the destructor. Ranks are process-wide, so every pipeline built while
  // this object lives sees the change.
  explicit DecodersRankedOut(const char* caps) {
    // Calling gst_init more than once is allowed, and the registry has to be ready before
    // factories can be listed.
    gst_init(nullptr, nullptr);
    GList* decoders =
        gst_element_factory_list_get_elements(GST_ELEMENT_FACTORY_TYPE_DECODER, GST_RANK_NONE);
    GstCaps* wanted = gst_caps_from_string(caps);
    // FALSE asks for factories whose sink caps merely intersect `wanted`, so a decoder that takes
    // H.265 among other formats is ranked out too.
    GList* fitting = gst_element_factory_list_filter(decoders, wanted, GST_PAD_SINK, FALSE);
    for (GList* item = fitting; item != nullptr; item = item->next) {
      auto* feature = GST_PLUGIN_FEATURE(item->data);
      // Takes a reference of its own for each kept feature, because the lists freed below drop
      // theirs; the destructor releases it.
      ranks_.emplace_back(GST_PLUGIN_FEATURE(gst_object_ref(feature)),
                          gst_plugin_feature_get_rank(feature));
      gst_plugin_feature_set_rank(feature, GST_RANK_NONE);
    }
    gst_plugin_feature_list_free(fitting);
    gst_caps_unref(wanted);
    // Both lists are freed together with the references they hold. The features kept in ranks_
    // stay alive through their own references.
    gst_plugin_feature_list_free(decoders);
  }
  ~DecodersRankedOut() {
    // Puts each rank back before dropping the reference, so the registry is as it was once the
    // case ends.
    for (const auto& [feature, rank] : ranks_) {
      gst_plugin_feature_set_rank(feature, rank);
      gst_object_unref(feature);
    }
  }
  // Copying is refused because two owners would restore every rank and unref every feature twice.
  DecodersRankedOut(const DecodersRankedOut&) = delete;
  DecodersRankedOut& operator=(const DecodersRankedOut&) = delete;
  // The number of decoders ranked out. Zero means no decoder for the caps was installed to begin
  // with.
  std::size_t count() const { return ranks_.size(); }

 private:
  // Each ranked-out feature, holding its own reference, paired with the rank to restore.
  std::vector<std::pair<GstPluginFeature*, guint>> ranks_;
};

// A camera server as the test started it, and the address to give.
struct StartedCamera {
  // Type-erased owner of whatever keeps the server running, so different servers fit one field.
  std::shared_ptr<void> server;
  QString address;
  // Written into Transport1 of the settings file. No case changes it, and the TcpRefused case
  // depends on this default.
  QString transport = QStringLiteral("tcp");
  std::shared_ptr<void> computer;  // what this computer lacks, while it lives
};

StartedCamera rtspCamera(const QString& mount) {
  auto server = std::make_shared<ServerProcess>(
      QStringLiteral("rtsp_server.py"),
      QStringList{QStringLiteral("--user"), kUser, QStringLiteral("--password"), kPassword});
  StartedCamera camera;
  camera.address = QStringLiteral("rtsp://%1/%2").arg(server->address(), mount);
  camera.server = server;
  return camera;
}

// Writes one 320x240 JPEG frame into a fresh folder and serves it as MJPEG over HTTP. `path` is
// appended right after the host and port, so it starts with a slash, as "/" and "/page.html" do.
StartedCamera httpCamera(const QString& path) {
  auto folder = std::make_shared<TempDir>();
  QImage picture(320, 240, QImage::Format_BGR888);
  picture.fill(QColor(200, 120, 40));
  // An empty string from the writer means the frame was written; any other string is the error
  // shown on failure.
  EXPECT_EQ(LibJpegWriter().write(picture, folder->path(QStringLiteral("0.jpg"))), QString());
  auto server = std::make_shared<ServerProcess>(
      QStringLiteral("mjpeg_server.py"),
      QStringList{QStringLiteral("--frames"), folder->path(), QStringLiteral("--user"), kUser,
                  QStringLiteral("--password"), kPassword});
  StartedCamera camera;
  camera.address = QStringLiteral("http://%1%2").arg(server->address(), path);
  // The folder and the server are owned together, so the frames stay on disk for as long as the
  // server serves them.
  camera.server =
      std::make_shared<std::pair<std::shared_ptr<TempDir>, std::shared_ptr<ServerProcess>>>(folder,
                                                                                            server);
  return camera;
}

// One lasting failure: how to start its camera, the password to store, and the two texts it must
// produce.
struct ReasonCase {
  const char* name;
  std::function<StartedCamera()> start;
  QString password;  // as the keyring holds it
  QString reason;    // what the status bar adds
  QString box;       // the one box's text
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const ReasonCase& c, std::ostream* out) { *out << c.name; }

// A watcher started with Reconnect on and "Open at start", whose camera
// answers every attempt with a reason that waiting cannot mend: the status
// bar says since when it waits and why, one box tells the reason, and the
// attempts go on without another box.
struct CameraWaitReasonTest : testing::TestWithParam<ReasonCase> {};

TEST_P(CameraWaitReasonTest, TheStatusBarSaysWhyAndOneBoxTellsIt) {
  const ReasonCase& c = GetParam();
  // Started before the window and destroyed after it, so the server is there for every reconnect
  // attempt.
  const StartedCamera camera = c.start();
  TempDir dir;
  // Auto=1 and Reconnect=1 give the "Open at start" and reconnecting described above. The user
  // name goes into the file; the password lives only in the keyring.
  TempDir::writeBytes(dir.path(QStringLiteral("vigilor.ini")),
                      QStringLiteral("[Source]\nAuto=1\nItem=-1\n"
                                     "[Camera]\nReconnect=1\nName=Porch\n"
                                     "[Network]\nCount=1\nName1=Porch\nAddress1=%1\n"
                                     "User1=%2\nTransport1=%3\n")
                          .arg(camera.address, kUser, camera.transport)
                          .toUtf8());
  test::FakeUi ui;
  test::MemorySecretStore secrets;
  // The keyring key is "Camera/" followed by the camera's Name from the file.
  secrets.entries.insert(QStringLiteral("Camera/Porch"), c.password);
  test::RecordingShell shell;
  PlatformServices platform(PlatformChoices{&ui, nullptr, &secrets, &shell, {}, {}, {}});
  MainWindow form(platform.mainWindowServices(dir.path(QStringLiteral("vigilor"))));
  const QLabel* status = form.widgets().statusPath;
  form.show();

  // Allows up to 20 s for the first attempt to fail and for its reason to reach the status bar.
  ASSERT_TRUE(test::waitUntil([&] { return status->text().endsWith(c.reason); }, 20'000))
      << status->text().toStdString();
  EXPECT_TRUE(status->text().startsWith(QStringLiteral("Waiting for camera \"Porch\" since ")))
      << status->text().toStdString();
  // The attempts after 1, 2 and 4 s fail the same way.
  test::runEventsFor(9000);
  // About 9 s later the retries have failed as well. The window is still waiting, and no video is
  // running.
  EXPECT_TRUE(form.waitingForCamera());
  EXPECT_FALSE(platform.video().isActive());
  EXPECT_TRUE(status->text().endsWith(QStringLiteral(": ") + c.reason))
      << status->text().toStdString();
  // Exactly one box for all the attempts. A box for each retry would fail here, and the joined
  // texts show what came instead.
  ASSERT_EQ(ui.messages.size(), 1) << ui.texts().join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(ui.messages.first().text, c.box);
  form.close();
}

// The lambda at the end turns each case's name into its test name.
INSTANTIATE_TEST_SUITE_P(
    EachLastingReason, CameraWaitReasonTest,
    testing::Values(
        ReasonCase{"RtspLogin", [] { return rtspCamera(QStringLiteral("h264")); },
                   QStringLiteral("wrong"),
                   QStringLiteral("the camera refused the user name or password"),
                   QStringLiteral("The camera \"Porch\" refused the user name or password. Check "
                                  "them with \"Edit...\" in the video source list.")},
        ReasonCase{"HttpLogin", [] { return httpCamera(QStringLiteral("/")); },
                   QStringLiteral("wrong"),
                   QStringLiteral("the camera refused the user name or password"),
                   QStringLiteral("The camera \"Porch\" refused the user name or password. Check "
                                  "them with \"Edit...\" in the video source list.")},
        ReasonCase{"NotAStream", [] { return httpCamera(QStringLiteral("/page.html")); }, kPassword,
                   QStringLiteral("the address is not a camera stream: the server sent "
                                  "text/html; charset=utf-8"),
                   QStringLiteral("The address of camera \"Porch\" is not a camera stream: the "
                                  "server sent text/html; charset=utf-8.")},
        ReasonCase{"NoStreamAtThePath", [] { return rtspCamera(QStringLiteral("nothing")); },
                   kPassword, QStringLiteral("the camera has no stream at this address"),
                   QStringLiteral("The camera \"Porch\" has no stream at this address: check the "
                                  "path after the host name.")},
        ReasonCase{"TcpRefused",
                   [] {
                     // The VLC-served RTSP camera provides its own URL and is held through
                     // `server` like the other servers. The keyring password for this case is left
                     // empty.
                     auto vlc = std::make_shared<test::VlcRtspCamera>();
                     StartedCamera camera;
                     camera.address = vlc->url();
                     camera.server = vlc;
                     return camera;
                   },
                   {},
                   QStringLiteral("the camera does not send over TCP"),
                   QStringLiteral("The camera \"Porch\" does not send over TCP: choose UDP or "
                                  "Automatic as its transport.")},
        ReasonCase{"CodecNothingDecodes",
                   [] {
                     // The server sends H.265 while every H.265 decoder is ranked out, so the
                     // stream arrives but decodebin finds nothing that can decode it.
                     StartedCamera camera = rtspCamera(QStringLiteral("h265"));
                     auto lacking = std::make_shared<DecodersRankedOut>("video/x-h265");
                     // Fails the case if no H.265 decoder was installed, since ranking out nothing
                     // would prove nothing.
                     EXPECT_GT(lacking->count(), 0u);
                     camera.computer = lacking;
                     return camera;
                   },
                   kPassword,
                   QStringLiteral("the camera sends H.265, which nothing on this computer can "
                                  "decode"),
                   QStringLiteral("The camera \"Porch\" sends H.265, which nothing on this "
                                  "computer can decode.")}),
    [](const testing::TestParamInfo<ReasonCase>& tested) {
      // gtest needs test names that are identifiers, and the case names are written that way.
      return std::string(tested.param.name);
    });

}  // namespace
}  // namespace vigilor

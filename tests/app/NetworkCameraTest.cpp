/*
 * Runs the whole program on the real clock against local camera servers started as separate
 * processes: an HTTP Motion-JPEG camera and RTSP cameras, some with a smaller detection stream.
 * Each test writes a vigilor.ini into a temporary folder and builds PlatformServices from a fake
 * UI, an in-memory keyring and a recording shell. It then shows a MainWindow reading that folder.
 * The first two tests stop the server, wait for the window to report the camera lost, restart it
 * on the same port, and expect it found again with snapshots resuming. The others record clips of
 * the camera's own stream and check them with the Ffprobe and GstDecodeAll helpers.
 */
#include "AviReaders.h"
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

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>

namespace vigilor {
namespace {

using test::TempDir;

// The camera's name in the settings files here; the tests find its row by this name in the device
// list.
const QString kCameraName = QStringLiteral("Network camera");

// How long the camera stays off; VIGILOR_CAMERA_DOWN_SECONDS shortens it
// for a quick look.
int downSeconds() {
  // An unset, unparsable, zero or negative value gives 60; VIGILOR_CAMERA_DOWN_SECONDS=5 gives 5.
  bool ok = false;
  const int seconds = qEnvironmentVariableIntValue("VIGILOR_CAMERA_DOWN_SECONDS", &ok);
  return ok && seconds > 0 ? seconds : 60;
}

// The snapshots the program has saved in `folder`.
qsizetype jpegCount(const QString& folder) {
  // Counts only *.jpg files directly inside the folder.
  return QDir(folder).entryList({QStringLiteral("*.jpg")}, QDir::Files).size();
}

// Two pictures far apart, which the camera shows in turn, a second each:
// motion every second.
void writeCameraPictures(const QString& folder) {
  // Writes 0.jpg and 1.jpg at 320x240; the assertion expects the empty string the writer returns
  // on success.
  LibJpegWriter jpeg;
  const QColor colours[] = {QColor(30, 40, 60), QColor(230, 210, 90)};
  int n = 0;
  for (const QColor& colour : colours) {
    QImage picture(320, 240, QImage::Format_BGR888);
    picture.fill(colour);
    ASSERT_EQ(jpeg.write(picture, QStringLiteral("%1/%2.jpg").arg(folder).arg(n++)), QString());
  }
}

// The program as a user runs it, on the real clock, watching a camera that
// sends Motion-JPEG over HTTP from 127.0.0.1, added as a network camera. The
// camera is switched off for a minute and on again; pictures of the window go
// to VIGILOR_ARTIFACTS.
TEST(NetworkCameraTest, ACameraSwitchedOffForAMinuteIsWaitedForAndSnapshotsResume) {
  // Without VIGILOR_ARTIFACTS the test is skipped rather than run without screenshots.
  const QString artifacts = qEnvironmentVariable("VIGILOR_ARTIFACTS");
  if (artifacts.isEmpty()) {
    GTEST_SKIP() << "VIGILOR_ARTIFACTS names the folder for the screenshots";
  }
  QDir().mkpath(artifacts);
  TempDir dir;
  const QString pictures = dir.path(QStringLiteral("camera"));
  const QString snapshots = dir.path(QStringLiteral("snapshots"));
  ASSERT_TRUE(QDir().mkpath(pictures) && QDir().mkpath(snapshots));
  writeCameraPictures(pictures);
  const auto snapshotCount = [&] { return jpegCount(snapshots); };

  // The server is held through a pointer so that reset switches the camera off and a new one
  // switches it on again.
  auto camera = std::make_unique<test::ServerProcess>(
      QStringLiteral("mjpeg_server.py"), QStringList{QStringLiteral("--frames"), pictures});
  // A positive port is required before the settings can name it.
  const int port = camera->port();
  ASSERT_GT(port, 0);
  // The first arg call fills %1 and %2, and the port fills %3. IncSnap gives every snapshot its
  // own numbered file to count, and Reconnect has the window wait for a lost camera.
  TempDir::writeBytes(dir.path(QStringLiteral("vigilor.ini")),
                      QStringLiteral("[Vigilor]\nSnapFile=%1/door.jpg\n"
                                     "[Motion]\nIncSnap=1\nAfterSnap=1\n"
                                     "[Camera]\nReconnect=1\n"
                                     "[Network]\nCount=1\nName1=%2\n"
                                     "Address1=http://127.0.0.1:%3/\n")
                          .arg(snapshots, kCameraName)
                          .arg(port)
                          .toUtf8());

  test::FakeUi ui;
  test::MemorySecretStore secrets;
  test::RecordingShell shell;
  // The fake UI, in-memory keyring and recording shell are handed to the platform; the other slots
  // are left empty.
  PlatformServices platform(PlatformChoices{&ui, nullptr, &secrets, &shell, {}, {}, {}});
  // mainWindowServices is given dir/vigilor, beside the vigilor.ini written above.
  MainWindow form(platform.mainWindowServices(dir.path(QStringLiteral("vigilor"))));
  form.show();
  test::runEventsFor(100);
  // The network camera appears among the device names; its index picks the list row.
  form.setSourceItem(static_cast<int>(platform.video().deviceNames().indexOf(kCameraName)));
  form.openSelectedSource();
  ASSERT_TRUE(platform.video().isActive()) << ui.texts().join(QLatin1Char('|')).toStdString();
  form.toggleMotionSnapshots();
  ASSERT_TRUE(form.runState().SnapshotArmed);
  // Two snapshots show motion detection running on the camera's alternating pictures.
  ASSERT_TRUE(test::waitUntil([&] { return snapshotCount() >= 2; }, 20'000));

  const auto screenshot = [&](const QString& name) {
    // Lets pending events run before the window is grabbed; the picture is saved in the artifacts
    // folder and its path printed.
    test::runEventsFor(300);
    const QPixmap shot = form.screen()->grabWindow(form.winId());
    ASSERT_FALSE(shot.isNull());
    const QString file = QDir(artifacts).filePath(name);
    ASSERT_TRUE(shot.save(file));
    std::printf("screenshot: %s\n", qPrintable(file));
  };
  const QLabel* status = form.widgets().statusPath;

  camera.reset();  // switched off
  // Once waiting, the status reads as lost at a time, waiting for it to return.
  ASSERT_TRUE(test::waitUntil([&] { return form.waitingForCamera(); }, 20'000));
  EXPECT_TRUE(status->text().startsWith(QStringLiteral("Camera \"Network camera\" lost at ")))
      << status->text().toStdString();
  EXPECT_TRUE(status->text().endsWith(QStringLiteral(" - waiting for it to return")));
  screenshot(QStringLiteral("network-camera-lost.png"));
  // One more second passes before the baseline count, so the equality below covers only the time
  // the camera is off.
  test::runEventsFor(1000);
  const qsizetype beforeReturn = snapshotCount();

  test::runEventsFor(downSeconds() * 1000);
  EXPECT_EQ(snapshotCount(), beforeReturn) << "nothing is seen while the camera is off";
  EXPECT_TRUE(form.waitingForCamera());
  // Restarted with --port on the old port, so the window's next try reaches the same address.
  camera = std::make_unique<test::ServerProcess>(
      QStringLiteral("mjpeg_server.py"),
      QStringList{QStringLiteral("--frames"), pictures, QStringLiteral("--port"),
                  QString::number(port)});
  ASSERT_EQ(camera->port(), port);

  // The next try comes within the steady 30 s pace.
  ASSERT_TRUE(test::waitUntil([&] { return !form.waitingForCamera(); }, 45'000));
  EXPECT_TRUE(status->text().startsWith(QStringLiteral("Camera \"Network camera\" back at ")))
      << status->text().toStdString();
  EXPECT_TRUE(status->text().contains(QStringLiteral("(lost for ")))
      << status->text().toStdString();
  screenshot(QStringLiteral("network-camera-back.png"));
  // New numbered snapshots appear after the return.
  EXPECT_TRUE(test::waitUntil([&] { return snapshotCount() > beforeReturn; }, 20'000))
      << "snapshots resume";
  // No message box at any point, the loss and the return included.
  EXPECT_TRUE(ui.messages.isEmpty()) << ui.texts().join(QLatin1Char('|')).toStdString();
  form.close();
}

// An RTSP camera that asks for Digest authentication, found at start by its
// name with its password from the keyring and opened with "Open at start";
// its server is stopped for 30 s and started again on the same port.
TEST(NetworkCameraTest, AnRtspCameraStoppedForThirtySecondsIsWaitedForAndSnapshotsResume) {
  TempDir dir;
  const QString snapshots = dir.path(QStringLiteral("snapshots"));
  ASSERT_TRUE(QDir().mkpath(snapshots));
  const QStringList login{QStringLiteral("--user"), QStringLiteral("admin"),
                          QStringLiteral("--password"), QStringLiteral("p@ss#1")};
  auto camera = std::make_unique<test::ServerProcess>(QStringLiteral("rtsp_server.py"), login);
  const int port = camera->port();
  ASSERT_GT(port, 0);
  // Source Auto=1 with Item=-1 and Camera Name=Porch have the window open the camera by name when
  // it starts; Auto Snap=1 arms snapshots then, so this test never calls the toggle.
  TempDir::writeBytes(dir.path(QStringLiteral("vigilor.ini")),
                      QStringLiteral("[Vigilor]\nSnapFile=%1/porch.jpg\n"
                                     "[Motion]\nIncSnap=1\nAfterSnap=1\n"
                                     "[Source]\nAuto=1\nItem=-1\n[Auto]\nSnap=1\n"
                                     "[Camera]\nReconnect=1\nName=Porch\n"
                                     "[Network]\nCount=1\nName1=Porch\n"
                                     "Address1=rtsp://127.0.0.1:%2/h264\nUser1=admin\n")
                          .arg(snapshots)
                          .arg(port)
                          .toUtf8());
  const auto snapshotCount = [&] { return jpegCount(snapshots); };

  test::FakeUi ui;
  test::MemorySecretStore secrets;
  // The password lives only in the keyring under Camera/Porch; the settings file holds just the
  // user.
  secrets.entries.insert(QStringLiteral("Camera/Porch"), QStringLiteral("p@ss#1"));
  test::RecordingShell shell;
  PlatformServices platform(PlatformChoices{&ui, nullptr, &secrets, &shell, {}, {}, {}});
  MainWindow form(platform.mainWindowServices(dir.path(QStringLiteral("vigilor"))));
  form.show();
  // The camera opens by itself after show, within 15 s.
  ASSERT_TRUE(test::waitUntil([&] { return platform.video().isActive(); }, 15'000))
      << ui.texts().join(QLatin1Char('|')).toStdString();
  ASSERT_TRUE(test::waitUntil([&] { return snapshotCount() >= 2; }, 20'000));

  camera.reset();
  ASSERT_TRUE(test::waitUntil([&] { return form.waitingForCamera(); }, 20'000));
  EXPECT_TRUE(
      form.widgets().statusPath->text().startsWith(QStringLiteral("Camera \"Porch\" lost at ")))
      << form.widgets().statusPath->text().toStdString();
  test::runEventsFor(1000);
  const qsizetype beforeReturn = snapshotCount();
  // Down for at most 30 s: the default 60 gives 30, a setting of 5 gives 5.
  test::runEventsFor(std::min(downSeconds(), 30) * 1000);
  EXPECT_EQ(snapshotCount(), beforeReturn);
  camera = std::make_unique<test::ServerProcess>(
      QStringLiteral("rtsp_server.py"),
      login + QStringList{QStringLiteral("--port"), QString::number(port)});
  ASSERT_EQ(camera->port(), port);

  ASSERT_TRUE(test::waitUntil([&] { return !form.waitingForCamera(); }, 45'000));
  EXPECT_TRUE(
      form.widgets().statusPath->text().startsWith(QStringLiteral("Camera \"Porch\" back at ")));
  EXPECT_TRUE(test::waitUntil([&] { return snapshotCount() > beforeReturn; }, 20'000))
      << "snapshots resume";
  EXPECT_TRUE(ui.messages.isEmpty()) << ui.texts().join(QLatin1Char('|')).toStdString();
  form.close();
}

// A network camera with a small detection stream, recording its own H.264
// as it sends it: the live picture and the motion come from the small
// stream, each clip holds the main stream's pictures, from a key frame.
TEST(NetworkCameraTest, ClipsKeepTheMainStreamAsTheCameraSendsIt) {
  TempDir dir;
  const QString clips = dir.path(QStringLiteral("clips"));
  ASSERT_TRUE(QDir().mkpath(clips));
  // Main stream 640x480, detection stream 320x240.
  test::ServerProcess camera(
      QStringLiteral("rtsp_server.py"),
      {QStringLiteral("--width"), QStringLiteral("640"), QStringLiteral("--height"),
       QStringLiteral("480"), QStringLiteral("--sub"), QStringLiteral("320x240")});
  ASSERT_GT(camera.port(), 0);
  // The address ends in a slash, so %3h264 and %3h264sub become the main and detection paths.
  const QString address = QStringLiteral("rtsp://127.0.0.1:%1/").arg(camera.port());
  // Comp=1 with Codec=COPY records the camera's H.264 as sent; ClipPerEvent=1 gives each motion
  // event its own file.
  TempDir::writeBytes(dir.path(QStringLiteral("vigilor.ini")),
                      QStringLiteral("[Video]\nVidFile=%1/door.mp4\nComp=1\nDelay=1\n"
                                     "[Recording]\nClipPerEvent=1\nPreSeconds=2\nCodec=COPY\n"
                                     "[Network]\nCount=1\nName1=%2\n"
                                     "Address1=%3h264\nDetect1=%3h264sub\n")
                          .arg(clips, kCameraName, address)
                          .toUtf8());

  test::FakeUi ui;
  test::MemorySecretStore secrets;
  test::RecordingShell shell;
  PlatformServices platform(PlatformChoices{&ui, nullptr, &secrets, &shell, {}, {}, {}});
  MainWindow form(platform.mainWindowServices(dir.path(QStringLiteral("vigilor"))));
  form.show();
  form.setSourceItem(static_cast<int>(platform.video().deviceNames().indexOf(kCameraName)));
  form.openSelectedSource();
  ASSERT_TRUE(platform.video().isActive()) << ui.texts().join(QLatin1Char('|')).toStdString();
  QImage live;
  // The live frame has the detection stream's size.
  ASSERT_TRUE(test::waitUntil([&] { return platform.video().grabFrame(live); }, 15'000));
  EXPECT_EQ(live.size(), QSize(320, 240)) << "the live picture is the detection stream";

  // Turning motion video on offers the camera's stream once, and the compression dialog opens with
  // kCameraStream, matching Codec=COPY.
  form.toggleMotionVideo();
  ASSERT_EQ(ui.cameraStreamOffers, QList<bool>{true});
  ASSERT_EQ(ui.compressionDialogs.value(0).codec, VideoCodec::kCameraStream)
      << "the dialog opens on the last answer";
  const auto clipFiles = [&] {
    return QDir(clips).entryList({QStringLiteral("*.mp4")}, QDir::Files);
  };
  // The test picture moves all the time: one event, one growing clip.
  ASSERT_TRUE(test::waitUntil([&] { return !clipFiles().isEmpty(); }, 20'000));
  // Five more seconds of recording before it is turned off.
  test::runEventsFor(5000);
  form.toggleMotionVideo();  // finishes the clip
  EXPECT_TRUE(ui.messages.isEmpty()) << ui.texts().join(QLatin1Char('|')).toStdString();

  ASSERT_EQ(clipFiles().size(), 1);
  const QString clip = QDir(clips).filePath(clipFiles().first());
  const test::FfprobeStream stream = test::Ffprobe(clip);
  ASSERT_TRUE(stream.ok) << stream.errors.toStdString();
  EXPECT_EQ(stream.codecName, QStringLiteral("h264"));
  // The clip has the main stream's size, not the watched one's.
  EXPECT_EQ(QSize(stream.width, stream.height), QSize(640, 480)) << "the main stream";
  // At least four seconds of pictures.
  EXPECT_GE(stream.duration, 4.0);
  EXPECT_GT(stream.readFrames, 0);
  QString gstError;
  // GStreamer decodes as many frames as ffprobe read, so every frame in the clip decodes.
  EXPECT_EQ(test::GstDecodeAll(clip, &gstError).size(), static_cast<std::size_t>(stream.readFrames))
      << gstError.toStdString();
  form.close();
}

// A watcher started at login that waits for its RTSP camera, with motion
// video armed and the camera's own stream to be used without asking: the
// first event's clip holds that stream, and no dialog waits for a click.
TEST(NetworkCameraTest, ArmedAtStartTheCamerasOwnStreamIsRecordedWithoutADialog) {
  TempDir dir;
  const QString clips = dir.path(QStringLiteral("clips"));
  ASSERT_TRUE(QDir().mkpath(clips));
  // Encoded here, a clip would take the small stream that is watched.
  test::ServerProcess camera(QStringLiteral("rtsp_server.py"),
                             {QStringLiteral("--sub"), QStringLiteral("160x120")});
  // The server is given no size, so its main stream is 320x240 beside the 160x120 detection
  // stream.
  ASSERT_GT(camera.port(), 0);
  const QString address = QStringLiteral("rtsp://127.0.0.1:%1/").arg(camera.port());
  // AskCodec=0 skips the codec dialog; Source Auto=1 with Camera Name and Auto Video=1 open the
  // camera and arm motion video at start.
  TempDir::writeBytes(dir.path(QStringLiteral("vigilor.ini")),
                      QStringLiteral("[Video]\nVidFile=%1/door.mp4\nComp=1\nDelay=1\n"
                                     "[Source]\nAuto=1\n[Auto]\nVideo=1\n"
                                     "[Camera]\nReconnect=1\nName=%2\n"
                                     "[Recording]\nClipPerEvent=1\nCodec=COPY\nAskCodec=0\n"
                                     "[Network]\nCount=1\nName1=%2\n"
                                     "Address1=%3h264\nDetect1=%3h264sub\n")
                          .arg(clips, kCameraName, address)
                          .toUtf8());

  test::FakeUi ui;
  test::MemorySecretStore secrets;
  test::RecordingShell shell;
  PlatformServices platform(PlatformChoices{&ui, nullptr, &secrets, &shell, {}, {}, {}});
  MainWindow form(platform.mainWindowServices(dir.path(QStringLiteral("vigilor"))));
  form.show();
  const auto clipFiles = [&] {
    return QDir(clips).entryList({QStringLiteral("*.mp4")}, QDir::Files);
  };
  // The test picture moves all the time: one event, one growing clip.
  ASSERT_TRUE(test::waitUntil([&] { return !clipFiles().isEmpty(); }, 20'000))
      << ui.texts().join(QLatin1Char('|')).toStdString();
  // No compression dialog waited for a click.
  EXPECT_TRUE(ui.compressionDialogs.isEmpty());
  test::runEventsFor(3000);
  form.toggleMotionVideo();  // finishes the clip
  EXPECT_TRUE(ui.messages.isEmpty()) << ui.texts().join(QLatin1Char('|')).toStdString();

  ASSERT_EQ(clipFiles().size(), 1);
  const test::FfprobeStream stream = test::Ffprobe(QDir(clips).filePath(clipFiles().first()));
  ASSERT_TRUE(stream.ok) << stream.errors.toStdString();
  EXPECT_EQ(stream.codecName, QStringLiteral("h264"));
  // 320x240 is this server's main stream; a clip of the watched stream would be 160x120.
  EXPECT_EQ(QSize(stream.width, stream.height), QSize(320, 240)) << "the camera's main stream";
  EXPECT_GT(stream.readFrames, 0);
  form.close();
}

// A camera whose stream changes its size while it is recorded as it sends
// it: the file ends whole and the recording goes on in a new one, without a
// message, one clip after the other or, for one file, beside it.
TEST(NetworkCameraTest, AStreamThatChangesMidRecordingGoesOnInANewFile) {
  // The same scenario runs for one clip per event and for a single file.
  for (const bool clipPerEvent : {true, false}) {
    TempDir dir;
    const QString clips = dir.path(QStringLiteral("clips"));
    ASSERT_TRUE(QDir().mkpath(clips));
    // Read at h264change with --change-after 5, the main stream appears in two sizes, 640x480 and
    // 320x240, which the checks below expect.
    test::ServerProcess camera(
        QStringLiteral("rtsp_server.py"),
        {QStringLiteral("--width"), QStringLiteral("640"), QStringLiteral("--height"),
         QStringLiteral("480"), QStringLiteral("--sub"), QStringLiteral("320x240"),
         QStringLiteral("--change-after"), QStringLiteral("5")});
    const QString address = QStringLiteral("rtsp://127.0.0.1:%1/").arg(camera.port());
    // The first arg call fills %1 to %3, and the second fills %4, the lowest left: 1 for clip per
    // event, 0 for one file.
    TempDir::writeBytes(dir.path(QStringLiteral("vigilor.ini")),
                        QStringLiteral("[Video]\nVidFile=%1/door.mp4\nComp=1\nDelay=1\n"
                                       "[Recording]\nClipPerEvent=%4\nCodec=COPY\n"
                                       "[Network]\nCount=1\nName1=%2\n"
                                       "Address1=%3h264change\nDetect1=%3h264sub\n")
                            .arg(clips, kCameraName, address)
                            .arg(clipPerEvent ? 1 : 0)
                            .toUtf8());

    test::FakeUi ui;
    test::MemorySecretStore secrets;
    test::RecordingShell shell;
    PlatformServices platform(PlatformChoices{&ui, nullptr, &secrets, &shell, {}, {}, {}});
    MainWindow form(platform.mainWindowServices(dir.path(QStringLiteral("vigilor"))));
    form.show();
    form.setSourceItem(static_cast<int>(platform.video().deviceNames().indexOf(kCameraName)));
    form.openSelectedSource();
    ASSERT_TRUE(platform.video().isActive()) << ui.texts().join(QLatin1Char('|')).toStdString();
    form.toggleMotionVideo();
    const auto files = [&] {
      // Sorted by name, the order in which the sizes below are gathered.
      return QDir(clips).entryList({QStringLiteral("*.mp4")}, QDir::Files, QDir::Name);
    };
    // The picture moves all the time, so one event runs across the change.
    ASSERT_TRUE(test::waitUntil([&] { return files().size() == 2; }, 30'000))
        << files().join(QLatin1Char(' ')).toStdString();
    // Two more seconds of recording after the second file appears.
    test::runEventsFor(2000);
    form.toggleMotionVideo();
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.texts().join(QLatin1Char('|')).toStdString();

    QList<QSize> sizes;
    // Every file must be readable and hold frames, and both sizes must be among them.
    for (const QString& name : files()) {
      const test::FfprobeStream stream = test::Ffprobe(QDir(clips).filePath(name));
      ASSERT_TRUE(stream.ok) << name.toStdString() << ": " << stream.errors.toStdString();
      EXPECT_GT(stream.readFrames, 0) << name.toStdString();
      sizes.append(QSize(stream.width, stream.height));
    }
    EXPECT_TRUE(sizes.contains(QSize(640, 480)) && sizes.contains(QSize(320, 240)))
        << "clip per event " << clipPerEvent;
    // In single-file mode the first file keeps the door.mp4 name and the new one sits beside it.
    if (!clipPerEvent) {
      EXPECT_TRUE(files().contains(QStringLiteral("door.mp4"))) << "the first file keeps its name";
    }
    form.close();
  }
}

}  // namespace
}  // namespace vigilor

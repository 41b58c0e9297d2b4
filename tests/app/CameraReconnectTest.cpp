/*
 * Tests what the main window does when its camera goes away. With Reconnect on it waits for the
 * camera and tries again at growing intervals, reopens the same camera at whatever row it comes
 * back under, and holds motion comparison, recordings and snapshots through the wait. The preview
 * text, the status line and the lost and back mails follow that wait. The fixture writes the
 * settings file before the window starts, hands over every picture through a feed and moves a test
 * clock, so each retry and each stall is reached by moving time instead of waiting for it. A
 * parameterised suite covers a camera that is missing at start, with Reconnect on and with it off.
 */
#include "AviFrames.h"
#include "AviReaders.h"
#include "IndicatorSquare.h"
#include "MainWindowFixture.h"
#include "QStringPrinter.h"
#include "TestServers.h"
#include "VideoPreview.h"

#include <QDir>
#include <QFile>

namespace vigilor {
namespace {

using test::NumberedFrame;
using test::TestVideoDevices;

// The motion indicator's colours: grey while the camera is awaited and after its reopen, silver
// once a picture after the return has been seen.
const QColor kGrey(128, 128, 128);
const QColor kSilver(192, 192, 192);

// The main window with Reconnect set in its settings file, watching the
// unpluggable test camera; the test hands it every picture and moves the
// clock.
struct CameraReconnectTest : test::MainWindowFixture {
  void SetUp() override {
    // Written before the window reads its settings: Reconnect on, a stall after 5 s, and snapshots
    // placed in the test folder so that snapshots() can count them.
    writeIni(QStringLiteral("[Vigilor]\nSnapFile=%1\n[Camera]\nReconnect=1\nStallSeconds=5\n")
                 .arg(dir.path(QStringLiteral("door.jpg")))
                 .toUtf8());
    createAndShow();
  }
  void open(const QString& name) {
    openDevice(name);
    ASSERT_TRUE(video().isActive());
  }
  FrameFeed& feedOf(const QString& name) {
    // Only the fed camera has a feed of its own; every other name uses the unpluggable camera's
    // feed.
    return name == TestVideoDevices::fedName() ? *devices.feed : *devices.plugFeed;
  }
  // Hands the camera picture n (waiting until a reopened graph takes it) and
  // until a grab returns it, then lets `ms` pass.
  void show(std::uint32_t n, std::int64_t ms = 250, FrameFeed* feed = nullptr) {
    // With no feed given, the unpluggable camera's feed is used.
    FrameFeed& target = feed ? *feed : *devices.plugFeed;
    const QImage frame = NumberedFrame(n);
    // push can fail until a reopened graph is ready for it, so it is tried again until the picture
    // is accepted.
    ASSERT_TRUE(test::waitUntil([&] { return target.push(frame); }));
    QImage grabbed;
    // Waits until a grab shows number n, so the window has seen this exact picture before the
    // clock moves.
    ASSERT_TRUE(test::waitUntil(
        [&] { return form->grabFrame(grabbed) && test::FrameNumber(grabbed) == int(n); }));
    // The clock moves only after the picture is seen, so each show() hands over one frame and then
    // lets fire any timer that falls due within ms.
    clock.advance(ms);
  }
  void unplug() {
    devices.unplug();
    // The unplug takes effect on the window only later, so the test waits until the window itself
    // reports that it is waiting.
    ASSERT_TRUE(test::waitUntil([&] { return form->waitingForCamera(); }));
  }
  QString status() const { return form->widgets().statusPath->text(); }
  QColor indicator() const { return form->widgets().motionIndicator->brushColour(); }
  QStringList listed() const {
    QStringList names;
    for (int row = 0; row < form->widgets().sourceList->count(); ++row) {
      names << form->widgets().sourceList->item(row)->text();
    }
    return names;
  }
  // The file's RIFF size covers every byte written: a reader that trusts the
  // headers sees every frame.
  static bool headersCoverFile(const QString& path) {
    const QByteArray bytes = test::TempDir::readBytes(path);
    if (bytes.size() < 8) {
      return false;
    }
    std::uint32_t riffSize = 0;
    // Bytes 4 to 7 hold the size little-endian and are read from the high byte down: bytes 10 00
    // 00 00 give 16, and a 24-byte file matches because the size leaves out the first 8 bytes.
    for (int i = 7; i >= 4; --i) {
      riffSize = riffSize << 8 | static_cast<std::uint8_t>(bytes[i]);
    }
    return riffSize + 8 == static_cast<std::uint64_t>(bytes.size());
  }
  QStringList snapshots() const {
    return QDir(dir.path()).entryList({QStringLiteral("*.jpg")}, QDir::Files);
  }
};

// Pixels of the placeholder's light grey text in the preview as painted.
int placeholderPixels(QWidget& preview) {
  // Counts pixels whose three channels are equal and above 120, which is the light grey of the
  // text; the black background never counts.
  const QImage painted = preview.grab().toImage();
  int count = 0;
  for (int y = 0; y < painted.height(); ++y) {
    for (int x = 0; x < painted.width(); ++x) {
      const QColor colour = painted.pixelColor(x, y);
      count +=
          colour.red() > 120 && colour.red() == colour.green() && colour.green() == colour.blue()
              ? 1
              : 0;
    }
  }
  return count;
}

// The empty live picture says what to do while no camera is open, and which
// camera is awaited while a lost one is waited for; the first picture
// replaces the text.
TEST_F(CameraReconnectTest, TheEmptyPictureSaysHowToOpenACameraOrWhichIsAwaited) {
  // Cast to VideoPreview to read its placeholder text.
  auto& preview = dynamic_cast<VideoPreview&>(*form->widgets().preview);
  EXPECT_EQ(preview.placeholder(),
            QStringLiteral("No camera open\n"
                           "Choose one with the camera button or File > Video source..."));
  // More than 100 text pixels shows that the text was really painted and not only set.
  EXPECT_GT(placeholderPixels(preview), 100);

  open(TestVideoDevices::unpluggableName());
  show(1);
  // The first picture replaces the text, so no text pixels may remain.
  EXPECT_TRUE(test::waitUntil([&] { return placeholderPixels(preview) == 0; }));

  unplug();
  EXPECT_EQ(preview.placeholder(), QStringLiteral("Waiting for Test camera: unpluggable..."));
  EXPECT_GT(placeholderPixels(preview), 100);

  devices.replugElsewhere();
  clock.advance(1000);
  show(2);
  // The reopen and its first picture arrive in their own time, so the clock moves in 250 ms steps
  // until the window stops waiting.
  ASSERT_TRUE(test::waitUntil([&] {
    clock.advance(250);
    return !form->waitingForCamera();
  }));
  EXPECT_TRUE(test::waitUntil([&] { return placeholderPixels(preview) == 0; }));
  // Deselecting the row and opening the empty selection closes the camera, which brings back the
  // no-camera text.
  form->setSourceItem(-1);
  form->openSelectedSource();
  EXPECT_TRUE(preview.placeholder().startsWith(QStringLiteral("No camera open\n")));
  EXPECT_GT(placeholderPixels(preview), 100);
}

TEST_F(CameraReconnectTest, AnUnpluggedCameraIsWaitedForAndFoundUnderItsNewIndex) {
  // Reconnect=1 from the settings file shows as a checked box.
  EXPECT_TRUE(form->widgets().reconnectCheck->isChecked());
  open(TestVideoDevices::unpluggableName());
  // The camera's row before the loss, to compare with its row after the replug.
  const int before = form->sourceItem();
  form->toggleMotionSnapshots();
  show(1);
  // The same picture twice: the first becomes the reference and the second is no motion, so no
  // snapshot waits.
  show(1);
  ASSERT_FALSE(form->snapshotDelayTimer.enabled());

  unplug();
  // A loss with Reconnect on shows no message box.
  EXPECT_TRUE(ui.messages.isEmpty()) << ui.texts().join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(
      status(),
      QStringLiteral(
          "Camera \"Test camera: unpluggable\" lost at 2:30:12 PM - waiting for it to return"));
  EXPECT_EQ(indicator(), kGrey);
  EXPECT_FALSE(form->motionTimer.enabled());
  EXPECT_TRUE(form->runState().SnapshotArmed) << "the armed reactions stay armed";

  clock.advance(3000);  // the tries at 1 s and 3 s find no camera
  EXPECT_FALSE(video().isActive());
  EXPECT_FALSE(listed().contains(TestVideoDevices::unpluggableName()));
  // The list is read again at each try, so the lost camera drops out and the list matches the
  // devices present.
  EXPECT_EQ(listed(), video().deviceNames());

  devices.replugElsewhere();
  clock.advance(4000);  // the try at 7 s opens it
  ASSERT_TRUE(video().isActive());
  EXPECT_EQ(listed(), video().deviceNames());
  const int after = form->sourceItem();
  // replugElsewhere brings the camera back at another row; the window finds it by its name, not by
  // its old row.
  EXPECT_NE(after, before);
  EXPECT_EQ(listed().value(after), TestVideoDevices::unpluggableName());
  EXPECT_EQ(indicator(), kGrey) << "not back before a picture";

  // A picture far from the last one before the loss: were it compared with
  // that, the return itself would be motion.
  show(200, 250);
  // The status gives 7 s lost, the sum of the 3000 and 4000 ms advances between the loss and the
  // try that opened it.
  EXPECT_EQ(status(), QStringLiteral(
                          "Camera \"Test camera: unpluggable\" back at 2:30:19 PM (lost for 7 s)"));
  EXPECT_EQ(indicator(), kSilver);
  EXPECT_TRUE(form->motionTimer.enabled());
  // The same picture again a second later: still no snapshot waits, and one more second writes
  // none.
  show(200, 1000);
  EXPECT_FALSE(form->snapshotDelayTimer.enabled());
  clock.advance(1000);
  EXPECT_TRUE(snapshots().isEmpty()) << "no snapshot from the return";

  show(3);  // real motion after the return is seen again
  EXPECT_TRUE(form->snapshotDelayTimer.enabled());
  // 200 ms later the snapshot that motion started has been written, and only one.
  clock.advance(200);
  EXPECT_EQ(snapshots().size(), 1);
  EXPECT_TRUE(ui.messages.isEmpty());

  form->exitProgram();
  // On exit the settings file keeps the new row with Auto=0 and Reconnect still on.
  EXPECT_TRUE(test::TempDir::readBytes(iniPath()).contains(
      QStringLiteral("[Source]\nAuto=0\nItem=%1\n").arg(after).toUtf8()));
  EXPECT_TRUE(test::TempDir::readBytes(iniPath()).contains("[Camera]\nReconnect=1\n"));
}

// A computer that starts before its camera: with "Open at start" and
// Reconnect, the camera named in the settings is waited for as a lost one,
// with no message, and the start's arming follows its first picture. Without
// Reconnect the start opens the saved row as before.
struct CameraAtStartTest : test::MainWindowFixture, testing::WithParamInterface<bool> {};

TEST_P(CameraAtStartTest, ACameraNotThereYetIsWaitedForAndArmingFollowsIt) {
  const bool reconnect = GetParam();
  // The camera is gone before the window starts.
  devices.unplug();
  // Opens the saved row at start, arms snapshots at start and names the awaited camera; Reconnect
  // comes from the test parameter.
  writeIni(QStringLiteral("[Vigilor]\nSnapFile=%1\n[Source]\nAuto=1\nItem=0\n"
                          "[Auto]\nSnap=1\n[Camera]\nReconnect=%2\nName=%3\n")
               .arg(dir.path(QStringLiteral("door.jpg")))
               .arg(reconnect ? 1 : 0)
               .arg(TestVideoDevices::unpluggableName())
               .toUtf8());
  createAndShow();
  // Lets the start's queued work run.
  test::runEventsFor(50);
  if (!reconnect) {
    EXPECT_FALSE(form->waitingForCamera()) << "the start opens the saved row, as it always did";
    return;
  }
  EXPECT_TRUE(ui.messages.isEmpty()) << ui.texts().join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(form->waitingForCamera());
  EXPECT_EQ(form->widgets().statusPath->text(),
            QStringLiteral("Waiting for camera \"Test camera: unpluggable\" since 2:30:12 PM"));
  // Arming at start waits for the first picture instead of arming a camera that is not there.
  EXPECT_FALSE(form->runState().SnapshotArmed) << "armed once there is a picture";

  clock.advance(3000);  // the tries at 1 s and 3 s find nothing
  devices.replugElsewhere();
  clock.advance(4000);  // the try at 7 s opens it
  ASSERT_TRUE(video().isActive());
  // A picture is pushed once the graph accepts it, then the clock moves in steps until the window
  // has seen it and stops waiting.
  ASSERT_TRUE(test::waitUntil([&] { return devices.plugFeed->push(NumberedFrame(5)); }));
  ASSERT_TRUE(test::waitUntil([&] {
    clock.advance(250);
    return !form->waitingForCamera();
  }));
  EXPECT_TRUE(form->runState().SnapshotArmed);
  EXPECT_TRUE(form->motionTimer.enabled());
  EXPECT_TRUE(ui.messages.isEmpty());
  form->exitProgram();
  // The awaited camera's name is written back on exit.
  EXPECT_TRUE(test::TempDir::readBytes(iniPath()).contains("Name=Test camera: unpluggable"));
}

// Names the two instances Reconnect and NoReconnect instead of by their index.
INSTANTIATE_TEST_SUITE_P(WithAndWithoutReconnect, CameraAtStartTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& param) {
                           return std::string(param.param ? "Reconnect" : "NoReconnect");
                         });

TEST_F(CameraReconnectTest, NoMotionIsComparedWhileTheCameraIsAwaited) {
  open(TestVideoDevices::unpluggableName());
  form->toggleMotionSnapshots();
  show(1);
  show(1);
  unplug();
  devices.replugElsewhere();
  clock.advance(1000);  // reopened, no picture seen yet
  ASSERT_TRUE(video().isActive());
  ASSERT_TRUE(form->waitingForCamera());
  // A picture far from number 1, which would count as motion if it were compared with the
  // reference from before the loss.
  ASSERT_TRUE(devices.plugFeed->push(NumberedFrame(200)));
  QImage grabbed;
  ASSERT_TRUE(test::waitUntil([&] { return form->grabFrame(grabbed); }));
  // An upload or a manual snapshot puts back the ticks it paused.
  form->motionTimer.setEnabled(true);
  // A tick forced while the window still awaits the camera must not compare picture 200 with
  // picture 1.
  form->onMotionTick();
  EXPECT_FALSE(form->snapshotDelayTimer.enabled()) << "the return is no motion";
}

// Nobody has to wait for the camera to disarm what watches it; arming still
// needs an open source.
TEST_F(CameraReconnectTest, WhatIsArmedCanBeSwitchedOffWhileTheCameraIsAwaited) {
  open(TestVideoDevices::unpluggableName());
  show(1);
  form->toggleMotionSnapshots();
  form->toggleMotionVideo();
  ASSERT_TRUE(form->runState().SnapshotArmed && form->runState().VideoArmed);
  unplug();
  // Disarming both while the camera is awaited works and shows no message.
  form->toggleMotionSnapshots();
  form->toggleMotionVideo();
  EXPECT_FALSE(form->runState().SnapshotArmed);
  EXPECT_FALSE(form->runState().VideoArmed);
  EXPECT_TRUE(ui.messages.isEmpty()) << ui.texts().join(QLatin1Char('|')).toStdString();
  // Arming again while the camera is awaited is refused with the no-source message.
  form->toggleMotionSnapshots();
  EXPECT_FALSE(form->runState().SnapshotArmed);
  EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("A video source needs to be selected.")});
}

TEST_F(CameraReconnectTest, ACameraThatLeavesTheListIsLostThoughItsGraphRuns) {
  open(TestVideoDevices::unpluggableName());
  show(1, 1000);
  *devices.pluggedFirst = false;
  // With pluggedFirst cleared the camera is missing from the list, though its feed still delivers
  // picture 2, and the window counts it as lost.
  show(2, 1000);
  EXPECT_TRUE(form->waitingForCamera());
  EXPECT_FALSE(video().isActive());
  EXPECT_TRUE(status().startsWith(QStringLiteral("Camera \"Test camera: unpluggable\" lost at ")));
  EXPECT_TRUE(ui.messages.isEmpty());
}

TEST_F(CameraReconnectTest, ACameraThatStallsIsLostAfterStallSecondsAndComesBack) {
  open(TestVideoDevices::fedName());
  show(1, 1000, devices.feed.get());
  show(2, 1000, devices.feed.get());
  // The loss comes on the advance that reaches StallSeconds, 5 in the settings file, and not on
  // the one before.
  clock.advance(4000);
  EXPECT_FALSE(form->waitingForCamera()) << "four seconds without a picture";
  clock.advance(1000);
  ASSERT_TRUE(form->waitingForCamera()) << "five";
  EXPECT_FALSE(video().isActive());
  EXPECT_EQ(
      status(),
      QStringLiteral(
          "Camera \"Test camera: fed frames\" lost at 2:30:19 PM - waiting for it to return"));
  EXPECT_TRUE(ui.messages.isEmpty());

  // The first try, a second after the loss, reopens the same device.
  clock.advance(1000);
  ASSERT_TRUE(video().isActive()) << "the same device opened again";
  show(3, 250, devices.feed.get());
  EXPECT_FALSE(form->waitingForCamera());
  EXPECT_EQ(status(),
            QStringLiteral("Camera \"Test camera: fed frames\" back at 2:30:20 PM (lost for 1 s)"));
}

TEST_F(CameraReconnectTest, WithoutReconnectAStallChangesNothingAndAFailureGivesTheBox) {
  form->widgets().reconnectCheck->setChecked(false);
  EXPECT_FALSE(form->settings().Reconnect);
  open(TestVideoDevices::unpluggableName());
  show(1);
  // Two minutes without a new picture, far past StallSeconds, leave the graph and the motion ticks
  // running when Reconnect is off.
  clock.advance(120'000);
  EXPECT_TRUE(video().isActive());
  EXPECT_TRUE(form->motionTimer.enabled());

  // A real unplug with Reconnect off ends in the message box and stops the ticks.
  devices.unplug();
  ASSERT_TRUE(test::waitUntil([&] { return !video().isActive(); }));
  test::runEventsFor(200);
  EXPECT_EQ(ui.texts(), QStringList{QStringLiteral(
                            "Unable to continue. \n\nAnother application may be using the "
                            "video source.")});
  EXPECT_FALSE(form->motionTimer.enabled());
  devices.replugElsewhere();
  // Two more minutes after the replug: without Reconnect no try is made.
  clock.advance(120'000);
  EXPECT_FALSE(video().isActive()) << "nobody waits for it";
}

TEST_F(CameraReconnectTest, AMotionRecordingStaysReadableWhileLostAndGoesOnInTheSameFile) {
  open(TestVideoDevices::unpluggableName());
  const QString videoFile = form->settings().VideoFile;
  // Picture 1 becomes the reference before the recording is armed.
  show(1, 60);
  form->toggleMotionVideo();
  ASSERT_TRUE(form->runState().VideoArmed);
  clock.advance(1000);
  show(9, 250);  // motion starts the frames
  // Eighteen more pictures, 60 ms apart, are recorded.
  for (std::uint32_t n = 10; n <= 27; ++n) {
    show(n, 60);
  }
  // The frames written so far number NextFramePosition minus one.
  const std::uint32_t writtenBeforeLoss = form->runState().NextFramePosition - 1;
  ASSERT_GE(writtenBeforeLoss, 15u);

  unplug();
  EXPECT_TRUE(form->runState().VideoArmed);
  EXPECT_FALSE(form->frameTimer.enabled());
  clock.advance(500);
  // Half a second while the camera is awaited adds no frames.
  EXPECT_EQ(form->runState().NextFramePosition - 1, writtenBeforeLoss);
  // Complete as it stands, though still open for what comes after.
  EXPECT_TRUE(headersCoverFile(videoFile));
  // An outside reader sees exactly the frames written before the loss.
  EXPECT_EQ(test::Ffprobe(videoFile).readFrames, static_cast<int>(writtenBeforeLoss));

  devices.replugElsewhere();
  clock.advance(500);  // the try at 1 s
  ASSERT_TRUE(video().isActive());
  show(100, 750);  // back, and the new reference
  ASSERT_FALSE(form->waitingForCamera());
  show(108, 250);  // motion
  for (std::uint32_t n = 109; n <= 117; ++n) {
    show(n, 60);
  }
  form->toggleMotionVideo();
  // The frames written over both parts of the recording.
  const std::uint32_t written = form->runState().NextFramePosition - 1;
  EXPECT_GT(written, writtenBeforeLoss + 5);
  std::vector<int> numbers;
  for (const test::DecodedFrame& frame : test::GstDecodeAll(videoFile)) {
    numbers.push_back(frame.number);
  }
  ASSERT_EQ(numbers.size(), written);
  // Index writtenBeforeLoss - 1 is the last frame before the loss, picture 27 at most; the next
  // frame is picture 100 or later, written after the return into the same file.
  EXPECT_LE(numbers[writtenBeforeLoss - 1], 27);
  EXPECT_GE(numbers[writtenBeforeLoss], 100) << "the same file goes on after the return";
  EXPECT_TRUE(ui.messages.isEmpty()) << ui.texts().join(QLatin1Char('|')).toStdString();
}

TEST_F(CameraReconnectTest, AManualRecordingIsStoppedAndKept) {
  open(TestVideoDevices::unpluggableName());
  const QString videoFile = form->settings().VideoFile;
  show(1, 60);
  form->toggleManualVideo();
  ASSERT_TRUE(form->runState().ManualRecording);
  for (std::uint32_t n = 2; n <= 12; ++n) {
    show(n, 60);
  }
  const std::uint32_t written = form->runState().NextFramePosition - 1;
  unplug();
  // A manual recording does not go on after a loss: it ends, its button goes back to Video and the
  // file is closed with every frame readable.
  EXPECT_FALSE(form->runState().ManualRecording);
  EXPECT_EQ(form->widgets().manualVideoButton->text(), QStringLiteral("Video"));
  EXPECT_FALSE(form->runState().RecordingFileOpen);
  EXPECT_EQ(test::Ffprobe(videoFile).readFrames, static_cast<int>(written));
}

TEST_F(CameraReconnectTest, TheOwnerIsMailedWhenTheCameraStaysLostAndWhenItIsBack) {
  test::TempDir mailStore;
  test::SmtpServer smtp(mailStore.path(), QStringLiteral("watcher"), QStringLiteral("pw"));
  Settings& s = form->settings();
  s.EmailServer = smtp.address();
  s.EmailTo = QStringLiteral("owner@example.com");
  s.EmailSubject = QStringLiteral("Shed");
  s.LostEmail = true;
  open(TestVideoDevices::unpluggableName());
  show(1);
  unplug();
  // The lost mail is sent 30 s after the loss, not at 29 s.
  clock.advance(29'000);
  EXPECT_EQ(smtp.messageCount(), 0);
  clock.advance(1'000);
  ASSERT_EQ(smtp.messageCount(), 1);
  devices.replugElsewhere();
  clock.advance(1'000);  // the try at 31 s
  ASSERT_TRUE(video().isActive());
  show(2);
  // The first picture after the return sends the back mail.
  ASSERT_EQ(smtp.messageCount(), 2);
  const auto subject = [&](int n) {
    return smtp.message(n)[QStringLiteral("headers")]
        .toObject()[QStringLiteral("Subject")]
        .toString();
  };
  EXPECT_EQ(subject(1),
            QStringLiteral("Shed - camera \"Test camera: unpluggable\" lost at 2:30:12 PM"));
  EXPECT_EQ(subject(2),
            QStringLiteral("Shed - camera \"Test camera: unpluggable\" back at 2:30:43 PM"));
  // These camera mails leave the run's EmailsSent count at 0, and no message box appears.
  EXPECT_EQ(form->runState().EmailsSent, 0);
  EXPECT_TRUE(ui.messages.isEmpty()) << ui.texts().join(QLatin1Char('|')).toStdString();
}

}  // namespace
}  // namespace vigilor

/*
 * Drives the main window's motion detection and snapshot saving through a fed test camera and a
 * manual clock, so each test decides which picture every tick sees and when each timer fires.
 * MotionWindowTest writes a settings file naming door.jpg in the temporary folder, shows the
 * window and opens the fed device. The tests then push pictures with tickWith and move time with
 * clock.advance. They read back the indicator colour, the run state, the timers, the status label,
 * the saved files and the fake UI's messages. Callbacks on the message box and on the keyring
 * write let ticks run while the window is blocked inside a box or a save. LiveCameraTest opens the
 * streaming test cameras instead, with only the motion ticks following the manual clock.
 */
#include "IndicatorSquare.h"
#include "LibJpegReader.h"
#include "MainWindowFixture.h"

#include <QDir>
#include <QFile>

namespace vigilor {
namespace {

using test::TestVideoDevices;

// The indicator's colour while motion is being shown; kSilver below is its resting colour.
const QColor kRed(255, 0, 0);
const QColor kSilver(192, 192, 192);

// The main window watching the fed test camera, so each test decides which
// picture every motion tick sees.
struct MotionWindowTest : test::MainWindowFixture {
  // The snapshot file is named before the window is created, because createAndShow reads the
  // settings file written here; the fed device must be active or no tick reaches the detector.
  void SetUp() override {
    writeIni(QStringLiteral("[Vigilor]\nSnapFile=%1\n")
                 .arg(dir.path(QStringLiteral("door.jpg")))
                 .toUtf8());
    createAndShow();
    openDevice(TestVideoDevices::fedName());
    ASSERT_TRUE(video().isActive());
  }

  QColor indicator() const { return form->widgets().motionIndicator->brushColour(); }
  // Lists files matching either *.jpg or door*, so numbered names such as door1.jpg are seen; with
  // no sort flag, entryList uses QDir's default sorting by name, and the exact-list comparisons
  // below rely on that order.
  QStringList snapshots() const {
    return QDir(dir.path())
        .entryList({QStringLiteral("*.jpg"), QStringLiteral("door*")}, QDir::Files);
  }
};

TEST_F(MotionWindowTest, AChangedPictureFlashesTheIndicatorAndASteadyOneDoesNot) {
  // The first tick has nothing to compare with; the second sees the same picture again.
  tickWith(picture(10));
  EXPECT_EQ(indicator(), kSilver) << "the first tick never reports motion";
  tickWith(picture(10));
  EXPECT_EQ(indicator(), kSilver);
  // Differing from the previous picture by exactly ChangeThreshold already counts as motion, so
  // the threshold is inclusive.
  tickWith(picture(10 + form->settings().ChangeThreshold));
  EXPECT_EQ(indicator(), kRed);
  // The red lasts until the indicator timer fires; 100 ms of manual clock is enough, and the timer
  // switches itself off once it has restored the silver.
  EXPECT_TRUE(form->indicatorTimer.enabled());
  clock.advance(100);
  EXPECT_EQ(indicator(), kSilver);
  EXPECT_FALSE(form->indicatorTimer.enabled());
}

TEST_F(MotionWindowTest, WithDetectionOffFramesAreStillCompared) {
  tickWith(picture(10));
  // With detection off, the change from 10 to 200 gives no flash, yet the 200 frame is still kept
  // as the latest one.
  form->toggleMotionDetection();
  tickWith(picture(200));
  EXPECT_EQ(indicator(), kSilver);
  form->toggleMotionDetection();
  // Had the comparison been skipped while off, this 200 would be measured against the old 10 and
  // would flash.
  tickWith(picture(200));
  EXPECT_EQ(indicator(), kSilver) << "compared with the frame seen while off, not a stale one";
}

TEST_F(MotionWindowTest, ANewFrameSizeResumesComparisonOnTheNextTick) {
  tickWith(picture(10));
  // A frame of another size can't be compared with the last one, so it silently becomes the new
  // reference.
  QImage bigger(80, 60, QImage::Format_BGR888);
  bigger.fill(QColor(200, 40, 200));
  tickWith(bigger);
  EXPECT_EQ(indicator(), kSilver);
  // Same size, first channel changed from 200 to 10: an ordinary comparison, and so motion.
  bigger.fill(QColor(10, 40, 200));
  tickWith(bigger);
  EXPECT_EQ(indicator(), kRed);
  // The size change must raise no message box.
  EXPECT_TRUE(ui.messages.isEmpty());
}

TEST_F(MotionWindowTest, MotionTakesOneSnapshotAfterTheDelayThenHolds) {
  // Arming is reflected in the run state's SnapshotArmed flag.
  form->toggleMotionSnapshots();
  ASSERT_TRUE(form->runState().SnapshotArmed);
  tickWith(picture(10));
  // The change from 10 to 200 starts the snapshot delay timer instead of saving at once.
  tickWith(picture(200));
  EXPECT_TRUE(form->snapshotDelayTimer.enabled());
  clock.advance(50);
  tickWith(picture(10));  // more motion does not postpone the snapshot
  // Once the file is saved, the hold starts and the delay timer is off.
  EXPECT_TRUE(snapshots().contains(QStringLiteral("door.jpg")));
  EXPECT_TRUE(form->runState().SnapshotHoldActive);
  EXPECT_FALSE(form->snapshotDelayTimer.enabled());

  // Removing the file lets the checks below see whether a second snapshot is written during the
  // hold.
  QFile::remove(dir.path(QStringLiteral("door.jpg")));
  // The change from 10 to 200 is motion: the indicator still flashes, but the delay timer stays
  // off while the hold lasts.
  tickWith(picture(200));
  EXPECT_EQ(indicator(), kRed) << "the hold blocks snapshots, not the rest";
  EXPECT_FALSE(form->snapshotDelayTimer.enabled());
  // Ten seconds of clock end the hold.
  clock.advance(10'000);
  EXPECT_FALSE(form->runState().SnapshotHoldActive);
  // Motion after the hold (200 to 10) starts the delay again, and the file reappears.
  tickWith(picture(10));
  clock.advance(100);
  EXPECT_TRUE(snapshots().contains(QStringLiteral("door.jpg")));
}

TEST_F(MotionWindowTest, ZeroDelayAndZeroHoldMeanAtOnceAndNoHold) {
  // A zero delay saves on the motion tick itself and a zero hold never blocks the next one, so the
  // motion ticks 10 to 200 and 200 to 10 each write a numbered file.
  form->snapshotDelayTimer.setIntervalMs(0);
  form->snapshotHoldTimer.setIntervalMs(0);
  form->settings().IncrementSnap = true;
  form->toggleMotionSnapshots();
  tickWith(picture(10));
  tickWith(picture(200));
  tickWith(picture(10));
  EXPECT_EQ(snapshots(), (QStringList{QStringLiteral("door1.jpg"), QStringLiteral("door2.jpg")}));
  EXPECT_FALSE(form->runState().SnapshotHoldActive);
  // The status line shows the latest saved path.
  EXPECT_EQ(form->widgets().statusPath->text(), dir.path(QStringLiteral("door2.jpg")));
}

TEST_F(MotionWindowTest, AFailedWriteIsReportedAndStartsNoHold) {
  // A folder that doesn't exist makes the write fail.
  form->settings().SnapFile = dir.path(QStringLiteral("missing-folder/door.jpg"));
  form->toggleMotionSnapshots();
  tickWith(picture(10));
  tickWith(picture(200));
  clock.advance(100);
  ASSERT_EQ(ui.messages.size(), 1);
  EXPECT_TRUE(ui.messages[0].text.contains(QStringLiteral("missing-folder/door.jpg")));
  EXPECT_FALSE(form->runState().SnapshotHoldActive);
  // LastSnapshotPath records the attempted path even though nothing was written.
  EXPECT_EQ(form->settings().LastSnapshotPath, form->settings().SnapFile);

  // The change from 200 to 10 is motion again; with no hold started, the write is retried and a
  // second box appears.
  tickWith(picture(10));
  clock.advance(100);
  EXPECT_EQ(ui.messages.size(), 2) << "the next motion tries again";
  // Ticking goes on after a failed write.
  EXPECT_TRUE(form->motionTimer.enabled());
}

// Timers go on ticking inside the box, so continuous motion fails again and
// again while it is open: one box, not a growing stack of them, although
// each numbered failure names another file; and the snapshots resume by
// themselves once the folder is there.
TEST_F(MotionWindowTest, RepeatedFailuresShowOneBoxAndSnapshotsResumeOnceTheFolderExists) {
  const QString folder = dir.path(QStringLiteral("missing-folder"));
  form->settings().SnapFile = folder + QStringLiteral("/door.jpg");
  form->settings().IncrementSnap = true;
  form->toggleMotionSnapshots();
  int ticksWhileOpen = 0;
  // The fake UI runs this while the first failure box is open: eight ticks alternating 10 and 200,
  // 100 ms apart, each one motion and each a failed numbered write.
  ui.whileMessageShown = [&](const QString&) {
    for (; ticksWhileOpen < 8; ++ticksWhileOpen) {
      tickWith(picture(ticksWhileOpen % 2 == 0 ? 10 : 200));
      clock.advance(100);
    }
  };
  tickWith(picture(10));
  tickWith(picture(200));
  clock.advance(100);
  EXPECT_EQ(ticksWhileOpen, 8);
  // Only the box opened before the callback counts; failures while it is open add none.
  EXPECT_EQ(ui.messages.size(), 1);
  EXPECT_TRUE(form->motionTimer.enabled());

  // The last tick inside the box used 200 (index 7 is odd), so picture(10) below is motion, and
  // with the folder now made the snapshot is written.
  ui.whileMessageShown = nullptr;
  ASSERT_TRUE(QDir().mkpath(folder));
  tickWith(picture(10));
  clock.advance(100);
  EXPECT_TRUE(QFile::exists(form->settings().LastSnapshotPath));
  // The successful write adds no message.
  EXPECT_EQ(ui.messages.size(), 1);
}

// The window closed while a failure box is open still saves and stops.
TEST_F(MotionWindowTest, ClosingWhileAFailureBoxIsOpenSavesTheSettings) {
  form->settings().SnapFile = dir.path(QStringLiteral("missing-folder/door.jpg"));
  form->settings().IncrementSnap = true;
  form->toggleMotionSnapshots();
  // Inside the box one more tick runs and then the window closes; the close must still stop the
  // ticks and write the settings.
  ui.whileMessageShown = [&](const QString&) {
    tickWith(picture(10));
    form->close();
  };
  tickWith(picture(10));
  tickWith(picture(200));
  clock.advance(100);
  EXPECT_EQ(ui.messages.size(), 1);
  EXPECT_FALSE(form->isVisible());
  EXPECT_FALSE(form->motionTimer.enabled());
  // The saved settings include the snapshot counter.
  EXPECT_TRUE(test::TempDir::readBytes(iniPath()).contains("SnapNumber="));
}

// The save waits for the keyring with the event loop running; a snapshot
// taken then would get a number the saved counter hands out again.
TEST_F(MotionWindowTest, NoSnapshotIsTakenWhileTheSettingsAreSaved) {
  Settings& s = form->settings();
  s.IncrementSnap = true;
  // A remembered e-mail password makes the save go through the keyring, whose whileWriting
  // callback runs during close.
  s.EmailPassword = QStringLiteral("secret");
  s.EmailRememberPassword = true;
  // Zero delay and hold mean any motion tick would save at once, so a snapshot during the save
  // would show up.
  form->snapshotDelayTimer.setIntervalMs(0);
  form->snapshotHoldTimer.setIntervalMs(0);
  form->toggleMotionSnapshots();
  tickWith(picture(10));
  tickWith(picture(200));
  // door1.jpg comes from the motion from 10 to 200.
  ASSERT_EQ(snapshots(), QStringList{QStringLiteral("door1.jpg")});
  int red = 10;
  // red goes 10, 200, 10, 200 (210 - 10 = 200, 210 - 200 = 10), so every tick is motion, starting
  // with 10 against the last 200.
  secrets.whileWriting = [&] {
    for (int tick = 0; tick < 4; ++tick, red = 210 - red) {
      tickWith(picture(red));
    }
  };
  form->close();
  secrets.whileWriting = nullptr;
  EXPECT_EQ(snapshots(), QStringList{QStringLiteral("door1.jpg")});
  // The counter saved is still the one door1.jpg used.
  EXPECT_TRUE(test::TempDir::readBytes(iniPath()).contains("SnapNumber=1\n"));
}

// Ticks that are off (a lost camera awaited) stay off after a manual
// snapshot.
TEST_F(MotionWindowTest, AManualSnapshotLeavesStoppedTicksStopped) {
  // This first tick gives the window a frame to save.
  tickWith(picture(90));
  form->motionTimer.setEnabled(false);  // as a lost camera does
  form->takeManualSnapshot();
  EXPECT_TRUE(snapshots().contains(QStringLiteral("door.jpg")));
  EXPECT_FALSE(form->motionTimer.enabled());
}

TEST_F(MotionWindowTest, ManualSnapshotsUseTheFileOrTheIncrementButNeverTheDate) {
  tickWith(picture(90));
  // DateTimeSnap is set, but manual snapshots ignore it: the plain SnapFile name is used, and with
  // IncrementSnap off the status line stays as it was.
  form->settings().DateTimeSnap = true;
  const QString before = form->widgets().statusPath->text();
  form->takeManualSnapshot();
  EXPECT_EQ(snapshots(), QStringList{QStringLiteral("door.jpg")});
  EXPECT_EQ(form->widgets().statusPath->text(), before);
  EXPECT_TRUE(form->motionTimer.enabled());

  QImage decoded;
  JpegInfo info;
  // The saved file decodes to the 64x48 fed picture as a baseline JFIF JPEG with three components.
  ASSERT_TRUE(readJpeg(dir.path(QStringLiteral("door.jpg")), decoded, &info));
  EXPECT_EQ(decoded.size(), QSize(64, 48));
  EXPECT_TRUE(info.baseline);
  EXPECT_TRUE(info.jfif);
  EXPECT_EQ(info.components, 3);

  form->settings().IncrementSnap = true;
  // With IncrementSnap on, the counter goes from 6 to 7 before naming, giving door7.jpg; that path
  // also becomes LastSnapshotPath and the status text.
  form->settings().SnapNumber = 6;
  form->takeManualSnapshot();
  EXPECT_TRUE(snapshots().contains(QStringLiteral("door7.jpg")));
  EXPECT_EQ(form->settings().LastSnapshotPath, dir.path(QStringLiteral("door7.jpg")));
  EXPECT_EQ(form->widgets().statusPath->text(), dir.path(QStringLiteral("door7.jpg")));
}

TEST_F(MotionWindowTest, ManualSnapshotWithoutASourceDoesNothing) {
  // Row -1 selects no source, so there is nothing to grab: the snapshot is skipped and no message
  // is shown.
  form->setSourceItem(-1);
  form->openSelectedSource();
  form->takeManualSnapshot();
  EXPECT_TRUE(snapshots().isEmpty());
  EXPECT_TRUE(ui.messages.isEmpty());
}

// The ticks run on the manual clock while the test cameras stream in real time.
using LiveCameraTest = test::MainWindowFixture;

TEST_F(LiveCameraTest, TheMovingBallIsMotionAndTheStillPictureIsNot) {
  createAndShow();
  // Each round lets 60 ms of real events deliver camera frames, then moves the manual clock 250 ms
  // to fire a motion tick, stopping at the first red indicator.
  const auto flashesWithin = [&](int ticks) {
    for (int i = 0; i < ticks; ++i) {
      test::runEventsFor(60);
      clock.advance(250);
      if (form->widgets().motionIndicator->brushColour() == kRed) {
        return true;
      }
    }
    return false;
  };
  openDevice(TestVideoDevices::stillName());
  QImage frame;
  // Waiting for a first frame means every counted tick has a picture to compare.
  ASSERT_TRUE(test::waitUntil([&] { return form->grabFrame(frame); }));
  // Eight ticks of the still picture never flash.
  EXPECT_FALSE(flashesWithin(8));

  openDevice(TestVideoDevices::movingName());
  ASSERT_TRUE(test::waitUntil([&] { return form->grabFrame(frame); }));
  // The moving ball must flash within twenty ticks.
  EXPECT_TRUE(flashesWithin(20));
}

}  // namespace
}  // namespace vigilor

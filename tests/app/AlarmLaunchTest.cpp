/*
 * Drives the main window's motion alarm from the fed test camera. Each tick compares the camera's
 * picture with the last one. The tests check which sounds were heard, whether the siren restarts,
 * when the launch program runs and how many times. The fixture switches the fed picture's red
 * level so that every motion() differs from the picture before it, while tick() repeats the
 * current picture.
 */
#include "MainWindowFixture.h"
#include "QStringPrinter.h"

#include <QElapsedTimer>
#include <QFile>

namespace vigilor {
namespace {

using test::SoundCapture;
using test::TempDir;
using test::TestVideoDevices;

// The main window watching the fed test camera, with the alarm's sounds
// captured and the launcher's calls recorded.
struct AlarmLaunchTest : test::MainWindowFixture {
  // The fed picture's red level; motion() swaps it between 10 and 200 and tick() leaves it as it
  // is.
  int red = 10;

  void SetUp() override {
    createAndShow();
    openDevice(TestVideoDevices::fedName());
    ASSERT_TRUE(video().isActive());
    tick();  // the first tick only takes the reference
  }

  // One motion tick: the camera's picture changes by more than the
  // sensitivity, then the tick runs.
  void motion() {
    // 10 becomes 200 and 200 becomes 10, so two motion() calls in a row still change the picture
    // each time.
    red = red == 10 ? 200 : 10;
    tick();
  }
  void tick() { tickWith(picture(red)); }

  void armAlarm() {
    form->toggleMotionAlarm();
    ASSERT_TRUE(form->runState().AlarmArmed);
  }
  QString script(const QString& name) const {
    const QString path = dir.path(name);
    // A bare shell script header made executable by its owner, so the launcher starts it instead
    // of opening it as a document, unlike the .txt file further down.
    TempDir::writeBytes(path, "#!/bin/sh\n");
    QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
    return path;
  }
  QByteArray sirenSamples() const {
    const QString file = dir.path(QStringLiteral("siren.wav"));
    // The siren is copied out of the resources into a real file so that SoundCapture can read its
    // samples for comparison.
    TempDir::writeBytes(file, TempDir::readBytes(QStringLiteral(":/sounds/siren.wav")));
    return SoundCapture::samples(file);
  }
  bool waitForSilence() {
    // Waits up to 10000 ms for background playback to end, so that the heard files are complete
    // before they are read.
    return test::waitUntil([this] { return !sound().playingInBackground(); }, 10000);
  }
};

TEST_F(AlarmLaunchTest, MotionSoundsTheArmedSirenAndSteadyPicturesDoNot) {
  form->settings().UseSiren = true;
  // Motion and then a steady tick while the alarm is disarmed: UseSiren alone must sound nothing.
  motion();
  tick();
  EXPECT_TRUE(heard.files().isEmpty()) << "not armed";

  armAlarm();
  tick();
  EXPECT_TRUE(heard.files().isEmpty()) << "no motion";
  // A single change while armed sounds the siren once, and the heard samples must equal the whole
  // siren file.
  motion();
  ASSERT_TRUE(waitForSilence());
  ASSERT_EQ(heard.heard().size(), 1);
  EXPECT_EQ(SoundCapture::samples(heard.heard()[0]), sirenSamples());
}

TEST_F(AlarmLaunchTest, ContinuousMotionRestartsTheSirenOnEveryTick) {
  form->settings().UseSiren = true;
  armAlarm();
  QElapsedTimer elapsed;
  elapsed.start();
  motion();
  test::runEventsFor(250);
  motion();
  // Taken just after the second motion; the first siren's recorded length must end before this
  // point, with 0.1 s to spare, which shows that this motion cut it short.
  const double secondTickDone = elapsed.elapsed() / 1000.0;
  ASSERT_TRUE(waitForSilence());

  const QStringList heardFiles = heard.heard();
  ASSERT_EQ(heardFiles.size(), 2);
  EXPECT_LT(SoundCapture::soxSeconds(heardFiles[0]), secondTickDone + 0.1)
      << "cut by the next motion";
  EXPECT_EQ(SoundCapture::samples(heardFiles[1]), sirenSamples()) << "whole, from its start";
}

TEST_F(AlarmLaunchTest, TheUserSoundEndsBeforeTheTickLaunchesTheProgram) {
  Settings& settings = form->settings();
  settings.UseUserSound = true;
  settings.SoundFile = dir.path(QStringLiteral("bell.wav"));
  // A 0.4 s tone at 660 Hz; the launch has to see all of it already played.
  ASSERT_TRUE(SoundCapture::makeTone(settings.SoundFile, 0.4, 660));
  settings.LaunchProgramEnabled = true;
  settings.LaunchProgramFile = script(QStringLiteral("on motion.sh"));
  armAlarm();

  double heardAtLaunch = -1;
  // Runs when the launcher is called and records how many seconds of the user sound had been heard
  // by then, or 0 if none had.
  shell.whenCalled = [&] {
    heardAtLaunch = heard.files().isEmpty() ? 0 : SoundCapture::soxSeconds(heard.files()[0]);
  };
  motion();
  ASSERT_EQ(shell.started.size(), 1);
  // A tolerance of 1/8000 s: a sound still playing at launch would show clearly less than 0.4 s.
  EXPECT_NEAR(heardAtLaunch, 0.4, 1.0 / 8000) << "the whole sound was heard first";
}

TEST_F(AlarmLaunchTest, TheProgramStartsOnceARunWhateverIsSwitched) {
  Settings& settings = form->settings();
  settings.LaunchProgramEnabled = true;
  // A name with a semicolon and quotes; the started list must hold it unchanged.
  settings.LaunchProgramFile = script(QStringLiteral("alarm; call 'me'.sh"));
  tick();
  EXPECT_TRUE(shell.started.isEmpty()) << "no motion";
  // Three motions in a row still give a single start.
  motion();
  motion();
  motion();
  EXPECT_EQ(shell.started, QStringList{settings.LaunchProgramFile});
  EXPECT_TRUE(form->runState().AppLaunched);

  // Disarming and re-arming, switching detection off and on, another program:
  // none of it allows a second launch in this run.
  form->toggleMotionDetection();
  motion();
  form->toggleMotionDetection();
  settings.LaunchProgramEnabled = false;
  motion();
  settings.LaunchProgramEnabled = true;
  settings.LaunchProgramFile = script(QStringLiteral("other.sh"));
  motion();
  EXPECT_EQ(shell.started.size(), 1);
}

TEST_F(AlarmLaunchTest, WithTheProgramDisabledMotionLaunchesNothingUntilEnabled) {
  Settings& settings = form->settings();
  // LaunchProgramEnabled stays at its default here, so motion launches nothing and AppLaunched
  // stays false, which leaves the run's one launch for after enabling.
  settings.LaunchProgramFile = script(QStringLiteral("alarm.sh"));
  motion();
  EXPECT_TRUE(shell.started.isEmpty());
  EXPECT_FALSE(form->runState().AppLaunched);
  settings.LaunchProgramEnabled = true;
  motion();
  EXPECT_EQ(shell.started.size(), 1);
}

TEST_F(AlarmLaunchTest, ADocumentOpensWithItsApplication) {
  Settings& settings = form->settings();
  settings.LaunchProgramEnabled = true;
  // A plain text file without the execute permission goes to opened, never to started.
  settings.LaunchProgramFile = dir.path(QStringLiteral("what to do.txt"));
  TempDir::writeBytes(settings.LaunchProgramFile, "call the neighbours\n");
  motion();
  EXPECT_TRUE(shell.started.isEmpty());
  EXPECT_EQ(shell.opened, QStringList{settings.LaunchProgramFile});
}

}  // namespace
}  // namespace vigilor

/*
 * Tests of the main window's start and close, each run against a fixture that supplies a scratch
 * folder, a settings file, a fake clock, test video devices and a recording user interface. Each
 * test writes an INI file, builds the window with create or createAndShow, and then checks
 * settings, timers, widgets, files and the messages the fake UI collected. The settings file is
 * read at construction and written back at close, so several tests close or reset the form before
 * they read the saved bytes. Help-file tests follow the manual from being written at start,
 * through opening and reuse, to its removal at close.
 */
#include "DisplayText.h"
#include "HelpFile.h"
#include "MainWindowFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>

namespace vigilor {
namespace {

using test::MainWindowFixture;

// With no INI file, the window starts from built-in defaults: motion detection on, nothing armed,
// the snapshot file named untitled.jpg in the program's folder, and the default timer periods
// shown below.
TEST_F(MainWindowFixture, FirstStartWithoutASettingsFile) {
  createAndShow();
  const Settings& settings = form->settings();
  const RunState& state = form->runState();
  const MainWindowUi& w = form->widgets();

  EXPECT_EQ(form->windowTitle(), QStringLiteral("Vigilor"));
  const Qt::WindowFlags flags = form->windowFlags();
  EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint)) << "or the window manager adds maximise";
  EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_TRUE(settings.MotionEnabled);
  EXPECT_EQ(picture(w.motionButton), QStringLiteral("motion"));
  EXPECT_EQ(w.motionButton->toolTip(), QStringLiteral("Disable motion detection"));
  EXPECT_FALSE(state.SnapshotArmed || state.EmailArmed || state.AlarmArmed || state.VideoArmed);
  EXPECT_EQ(w.snapshotButton->toolTip(), QStringLiteral("Enable motion snapshot"));
  EXPECT_EQ(settings.SnapFile, dir.path(QStringLiteral("untitled.jpg")));
  EXPECT_EQ(w.statusPath->text(), StatusPathText(settings.SnapFile));
  // These are the default periods in milliseconds: 60 for frames, 100 before a snapshot, 10
  // seconds of hold, 5 minutes of e-mail wait and 5 seconds of FTP inhibit.
  EXPECT_EQ(form->frameTimer.intervalMs(), 60u);
  EXPECT_EQ(form->snapshotDelayTimer.intervalMs(), 100u);
  EXPECT_EQ(form->snapshotHoldTimer.intervalMs(), 10'000u);
  EXPECT_EQ(form->emailWaitTimer.intervalMs(), 300'000u);
  EXPECT_EQ(form->ftpInhibitTimer.intervalMs(), 5'000u);
  EXPECT_TRUE(form->dailyEmailTimer.enabled());
  EXPECT_FALSE(form->motionTimer.enabled());
  EXPECT_FALSE(video().isActive()) << "nothing opens without the auto-open box";
  EXPECT_FALSE(w.sourcePanel->isVisible());
  EXPECT_FALSE(w.frameCounter->isVisible());
  EXPECT_TRUE(ui.messages.isEmpty());

  // The source list must show every device the test platform offers, in the same order.
  QStringList listed;
  for (int i = 0; i < w.sourceList->count(); ++i) {
    listed << w.sourceList->item(i)->text();
  }
  EXPECT_EQ(listed, video().deviceNames());
  EXPECT_TRUE(listed.contains(test::TestVideoDevices::movingName()));
}

// The stored Motion key is inverted: Motion=1 means detection is off and Motion=0 means it is on.
// An empty file means detection is on, and closing writes the key back in the same inverted form.
TEST_F(MainWindowFixture, TheStoredMotionKeyIsTheInverseOfTheSwitch) {
  const struct {
    const char* file;
    bool detecting;
  } cases[] = {{"[Vigilor]\nMotion=1\n", false}, {"[Vigilor]\nMotion=0\n", true}, {"", true}};
  for (const auto& c : cases) {
    writeIni(c.file);
    create();
    EXPECT_EQ(form->settings().MotionEnabled, c.detecting) << c.file;
    // The settings are saved at close, so the file is read only after close and before the next
    // case deletes it.
    form->close();
    const QByteArray saved = test::TempDir::readBytes(iniPath());
    EXPECT_TRUE(saved.contains(c.detecting ? "Motion=0\n" : "Motion=1\n")) << c.file;
    form.reset();
    QFile::remove(iniPath());
  }
}

// The expected periods match 900 ms divided by Fps, so 15 gives 60 and 25 gives 36. Halves go to
// the even number, so 24 gives 38 and 8 gives 112. Fps 0 gives 900, and both -1 and 1000 give 30.
TEST_F(MainWindowFixture, FrameTimerAndOtherIntervalsFromTheFile) {
  const struct {
    const char* fps;
    std::uint32_t periodMs;
  } cases[] = {{"15", 60}, {"25", 36}, {"30", 30}, {"10", 90},  {"24", 38},
               {"8", 112}, {"0", 900}, {"-1", 30}, {"1000", 30}};
  for (const auto& c : cases) {
    // The other keys hold out-of-range values; every Fps case shares them, and each case checks
    // how they are clamped.
    writeIni(QByteArray("[Video]\nFps=") + c.fps +
             "\n[Motion]\nBeforeSnapDelayTime=-5\nAfterSnap=99999999\n[FTP]\nInhibit=-3\n");
    create();
    EXPECT_EQ(form->frameTimer.intervalMs(), c.periodMs) << "Fps " << c.fps;
    // A negative delay or inhibit becomes 0, and an over-large hold saturates at the largest
    // 32-bit interval.
    EXPECT_EQ(form->snapshotDelayTimer.intervalMs(), 0u);
    EXPECT_EQ(form->snapshotHoldTimer.intervalMs(), 4'294'967'295u);
    EXPECT_EQ(form->ftpInhibitTimer.intervalMs(), 0u);
    form.reset();
  }
}

TEST_F(MainWindowFixture, DebugModeShowsTheFrameCounterAndTheEmailHint) {
  // The %!% marker in the stored body becomes a CRLF line break when it is loaded.
  writeIni("[Extras]\nDebug=1\n[Email]\nBody=Hello%!%World\n");
  createAndShow();
  EXPECT_TRUE(form->widgets().frameCounter->isVisible());
  EXPECT_EQ(form->widgets().emailButton->toolTip(), QStringLiteral("Debug mode in operation."));
  EXPECT_EQ(form->settings().EmailBody, QStringLiteral("Hello\r\nWorld"));
}

// Automatic start arms only what the file asks for, and only once a source is open. E-mail is
// armed only when snapshots are armed too, and nothing raises a message on the way.
TEST_F(MainWindowFixture, AutomaticStartArmsWhatWasRemembered) {
  const struct {
    bool autoSource;
    bool autoSnap;
    bool autoEmail;
    bool expectOpen;
    bool expectSnap;
    bool expectEmail;
  } cases[] = {
      {true, true, true, true, true, true},
      {true, false, true, true, false, false},  // e-mail only follows snapshots
      {false, true, true, false, false, false},
  };
  for (const auto& c : cases) {
    writeIni(QStringLiteral("[Email]\nServer=127.0.0.1\nTo=a@b.example\n"
                            "[Source]\nAuto=%1\nItem=%2\n[Auto]\nSnap=%3\nEmail=%4\n")
                 .arg(int(c.autoSource))
                 .arg(deviceIndex(test::TestVideoDevices::movingName()))
                 .arg(int(c.autoSnap))
                 .arg(int(c.autoEmail))
                 .toUtf8());
    // The previous case's window and platform are dropped so that each case starts from its own
    // file.
    form.reset();
    platform.reset();
    createAndShow();
    EXPECT_EQ(video().isActive(), c.expectOpen);
    EXPECT_EQ(form->runState().SnapshotArmed, c.expectSnap);
    EXPECT_EQ(form->runState().EmailArmed, c.expectEmail);
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.texts().join(QLatin1Char('|')).toStdString();
  }
}

// A stored device index past the end of the list leaves no source selected. The auto-snap request
// then gives the single "needs a source" message.
TEST_F(MainWindowFixture, ARememberedDeviceBeyondTheListSelectsNothing) {
  writeIni("[Source]\nAuto=1\nItem=999\n[Auto]\nSnap=1\n");
  createAndShow();
  EXPECT_EQ(form->sourceItem(), -1);
  EXPECT_FALSE(video().isActive());
  EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("A video source needs to be selected.")});
}

// The manual is written beside the program when the window is built, and Help hands its path to
// the shell. If the file is gone, Help reports that it cannot be found. A file already there at
// start is kept as it is, and close removes it.
TEST_F(MainWindowFixture, HelpFileIsWrittenOpenedReusedAndRemovedAtClose) {
  create();
  const QString help = form->helpFilePath();
  EXPECT_EQ(help, dir.path(QStringLiteral("vigilor.html")));
  ASSERT_TRUE(QFile::exists(help));
  EXPECT_TRUE(test::TempDir::readBytes(help).contains("<html"));

  form->openManual();
  EXPECT_EQ(shell.opened, QStringList{help});

  QFile::remove(help);  // as another copy of the program does when it closes
  form->openManual();
  ASSERT_EQ(ui.messages.size(), 1);
  EXPECT_TRUE(ui.messages[0].text.startsWith(QStringLiteral(
      "The help file cannot be located. Please shut down Vigilor and restart.\n\n")));

  form->close();
  form.reset();
  // This file is not overwritten: the next create finds it present and reuses it.
  test::TempDir::writeBytes(help, "left from an earlier run");
  create();
  EXPECT_EQ(test::TempDir::readBytes(help), QByteArray("left from an earlier run"));
  form->close();
  EXPECT_FALSE(QFile::exists(help));
}

// A profile's manual goes to the program's cache folder: a file of the
// user's beside the program with the profile's name is never touched.
TEST_F(MainWindowFixture, AProfilesManualNeverTouchesAFileOfTheUsers) {
  // XDG_CACHE_HOME is redirected into the scratch folder so the manual's cache location is known,
  // and it is restored or unset at the end.
  const QByteArray savedCache = qgetenv("XDG_CACHE_HOME");
  qputenv("XDG_CACHE_HOME", QFile::encodeName(dir.path(QStringLiteral("cache"))));
  const QString notes = dir.path(QStringLiteral("notes.html"));
  test::TempDir::writeBytes(notes, "my own notes");
  const QString help = dir.path(QStringLiteral("cache/vigilor/notes.html"));

  // The profile name "notes" makes the manual file notes.html, the same name as the user's file
  // beside the program.
  platform = std::make_unique<PlatformServices>(
      PlatformChoices{&ui, &clock, &secrets, &shell, devices.devices(), heard.output(), {}},
      QStringLiteral("notes"));
  form = std::make_unique<MainWindow>(platform->mainWindowServices(executable()));
  EXPECT_EQ(form->helpFilePath(), help);
  EXPECT_TRUE(test::TempDir::readBytes(help).contains("<html"));
  form->close();
  form.reset();
  EXPECT_FALSE(QFile::exists(help));
  EXPECT_EQ(test::TempDir::readBytes(notes), QByteArray("my own notes"));
  savedCache.isNull() ? qunsetenv("XDG_CACHE_HOME") : qputenv("XDG_CACHE_HOME", savedCache);
}

// On the desktop's real shell, with an xdg-open on PATH that finds no program
// for the manual: Help says so and where the manual is.
TEST_F(MainWindowFixture, HelpSaysWhenNoProgramCanShowTheManual) {
  // A fake xdg-open that exits with status 3 is the only program on PATH.
  const QString openers = dir.path(QStringLiteral("bin"));
  QDir().mkpath(openers);
  test::TempDir::writeBytes(openers + QStringLiteral("/xdg-open"), "#!/bin/sh\nexit 3\n");
  QFile::setPermissions(openers + QStringLiteral("/xdg-open"),
                        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const QByteArray oldPath = qgetenv("PATH");
  qputenv("PATH", QFile::encodeName(openers));
  // A null shell makes the platform use the real desktop shell, which runs xdg-open.
  platform = std::make_unique<PlatformServices>(
      PlatformChoices{&ui, &clock, &secrets, nullptr, devices.devices(), heard.output(), {}});
  form = std::make_unique<MainWindow>(platform->mainWindowServices(executable()));
  form->openManual();
  // The opener runs asynchronously, so the test waits for the message before it restores PATH and
  // checks the text, which ends with the manual's path.
  EXPECT_TRUE(test::waitUntil([&] { return !ui.messages.isEmpty(); }));
  qputenv("PATH", oldPath);
  EXPECT_EQ(ui.texts(),
            QStringList{
                QStringLiteral("The help file could not be opened: no program to show it was found."
                               "\n\n") +
                form->helpFilePath()});
}

// An installed copy writes the manual into a cache folder not made yet.
TEST(HelpFileTest, TheManualIsWrittenIntoAFolderNotMadeYet) {
  const test::TempDir dir;
  const QString help = dir.path(QStringLiteral("cache/vigilor/vigilor.html"));
  // The cache/vigilor folders do not exist yet, so writing the file must create them.
  WriteHelpFileIfAbsent(help);
  EXPECT_TRUE(test::TempDir::readBytes(help).contains("<html"));
}

// The written manual is one file: every picture it shows is inside it and
// is a picture a browser can show.
TEST_F(MainWindowFixture, HelpFileCarriesEveryPictureItShows) {
  // Each img source must be a base64 PNG data URI whose bytes decode to a non-null image. The loop
  // stops at the first source of any other kind, and the page must hold at least one picture.
  create();
  const QString html = QString::fromUtf8(test::TempDir::readBytes(form->helpFilePath()));
  const QRegularExpression image(QStringLiteral("<img [^>]*src=\"([^\"]*)\""));
  int pictures = 0;
  for (const QRegularExpressionMatch& match : image.globalMatch(html)) {
    const QString source = match.captured(1);
    const QString prefix = QStringLiteral("data:image/png;base64,");
    ASSERT_TRUE(source.startsWith(prefix)) << source.left(80).toStdString();
    const QImage picture =
        QImage::fromData(QByteArray::fromBase64(source.mid(prefix.size()).toLatin1()));
    EXPECT_FALSE(picture.isNull());
    ++pictures;
  }
  EXPECT_GT(pictures, 0);
}

TEST_F(MainWindowFixture, CloseSavesEveryKeyEvenWhenAMessageIsOpen) {
  create();
  form->settings().SnapNumber = 12;
  form->setSourceItem(deviceIndex(test::TestVideoDevices::stillName()));
  form->setSourceAuto(true);
  // exitProgram saves every key; the 113 equals signs are one per key line, as long as no value
  // holds an equals sign.
  form->exitProgram();
  const QByteArray saved = test::TempDir::readBytes(iniPath());
  EXPECT_EQ(saved.count('='), 113);
  EXPECT_TRUE(saved.contains("SnapNumber=12\n"));
  // The chosen camera is stored by its device name in the [Camera] section, and by its index as
  // Item.
  EXPECT_TRUE(saved.contains(
      QStringLiteral("[Camera]\nReconnect=0\nLostEmail=0\nStallSeconds=10\nName=%1\n")
          .arg(test::TestVideoDevices::stillName())
          .toUtf8()))
      << "the chosen camera by its name";
  EXPECT_TRUE(saved.contains(
      QStringLiteral("Item=%1\n").arg(deviceIndex(test::TestVideoDevices::stillName())).toUtf8()));
  EXPECT_TRUE(saved.contains("[Source]\nAuto=1\n"));
}

// The program path is placed under a plain file, so neither the manual nor the settings can be
// written. Help reports the missing manual first, close then reports the failed save, and nothing
// else is shown.
TEST_F(MainWindowFixture, AReadOnlyProgramFolderGivesTheMessagesAndNoCrash) {
  // A path under a plain file cannot be written, whoever runs the tests.
  test::TempDir::writeBytes(dir.path(QStringLiteral("folder")), "not a folder");
  createPlatform();
  form = std::make_unique<MainWindow>(
      platform->mainWindowServices(dir.path(QStringLiteral("folder/vigilor"))));
  form->openManual();
  form->close();
  ASSERT_EQ(ui.messages.size(), 2);
  EXPECT_TRUE(ui.messages[0].text.startsWith(QStringLiteral("The help file cannot be located.")));
  EXPECT_EQ(ui.messages[1].text,
            QStringLiteral("Unable to save configuration file. The disc may be write-protected."));
}

}  // namespace
}  // namespace vigilor

/*
 * Tests of the toolbar switches for motion detection, snapshots, e-mail and alarm. Each test
 * drives the switches on a fixture-built main window and checks the run state, the button pictures
 * and tooltips, and the messages the fake UI recorded. Arming is refused with a message when a
 * required source, sound or e-mail setting is missing, while disarming is never refused. A last
 * test places the image and video browsers relative to the main window.
 */
#include "MainWindowFixture.h"

#include "GstMediaPlayer.h"
#include "LibJpegReader.h"

namespace vigilor {
namespace {

using test::MainWindowFixture;
using test::TestVideoDevices;

const QString kNeedSource = QStringLiteral("A video source needs to be selected.");

// With no video source open, snapshots and e-mail each refuse with the same message. Motion
// detection still toggles, and the alarm needs only a sound.
TEST_F(MainWindowFixture, WithoutASourceSnapshotAndEmailRefuseButMotionAndAlarmWork) {
  createAndShow();
  form->toggleMotionSnapshots();
  form->toggleMotionEmail();
  EXPECT_EQ(ui.texts(), (QStringList{kNeedSource, kNeedSource}));
  EXPECT_FALSE(form->runState().SnapshotArmed);
  // A refused switch never sets a picture on its button, so the picture is still empty.
  EXPECT_EQ(picture(form->widgets().snapshotButton), QString()) << "never switched";

  form->toggleMotionDetection();
  EXPECT_FALSE(form->settings().MotionEnabled);
  EXPECT_EQ(picture(form->widgets().motionButton), QStringLiteral("motionoff"));
  EXPECT_EQ(form->widgets().motionButton->toolTip(), QStringLiteral("Enable motion detection"));
  form->toggleMotionDetection();
  EXPECT_TRUE(form->settings().MotionEnabled);

  ui.messages.clear();
  form->toggleMotionAlarm();
  EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("Select an alarm sound on the \"Extras\" Tab")});
  EXPECT_FALSE(form->runState().AlarmArmed);
  form->settings().UseSiren = true;
  form->toggleMotionAlarm();
  EXPECT_TRUE(form->runState().AlarmArmed);
  EXPECT_EQ(picture(form->widgets().alarmButton), QStringLiteral("alarm"));
  EXPECT_EQ(form->widgets().alarmButton->toolTip(), QStringLiteral("Disable motion alarm"));
  form->settings().UseSiren = false;
  // This disarming succeeds even though UseSiren is false again, the condition that refused
  // arming.
  form->toggleMotionAlarm();  // an armed alarm can always be switched off
  EXPECT_FALSE(form->runState().AlarmArmed);
  EXPECT_EQ(picture(form->widgets().alarmButton), QStringLiteral("alarmoff"));
}

// E-mail arms only after snapshots are armed and the SMTP settings pass their checks.
TEST_F(MainWindowFixture, EmailNeedsSnapshotsAndCompleteSettings) {
  createAndShow();
  openDevice(TestVideoDevices::stillName());
  ASSERT_TRUE(video().isActive());

  form->toggleMotionEmail();
  EXPECT_EQ(ui.texts().last(),
            QStringLiteral("Enable \"Snapshot capture\" before enabling e-mails."));

  form->toggleMotionSnapshots();
  ASSERT_TRUE(form->runState().SnapshotArmed);
  EXPECT_EQ(picture(form->widgets().snapshotButton), QStringLiteral("snapshot"));
  EXPECT_EQ(form->widgets().snapshotButton->toolTip(), QStringLiteral("Disable motion snapshot"));

  // Only the last failing check is reported.
  const struct {
    const char* to;
    const char* server;
    bool login;
    const char* user;
    const char* password;
    const char* message;
  } cases[] = {
      {"", "", false, "", "", "An SMTP server needs to be specified."},
      {"", "mail", false, "", "", "A To: address needs to be specified."},
      {"a@b", "mail", true, "", "pw", "A Username needs to be specified."},
      {"a@b", "mail", true, "", "", "A Password needs to be specified."},
  };
  for (const auto& c : cases) {
    Settings& s = form->settings();
    s.EmailTo = QLatin1String(c.to);
    s.EmailServer = QLatin1String(c.server);
    s.EmailLogin = c.login;
    s.EmailUser = QLatin1String(c.user);
    s.EmailPassword = QLatin1String(c.password);
    form->toggleMotionEmail();
    EXPECT_EQ(ui.texts().last(), QLatin1String(c.message));
    EXPECT_FALSE(form->runState().EmailArmed);
  }

  form->settings().EmailUser = QStringLiteral("me");
  form->settings().EmailPassword = QStringLiteral("pw");
  // When arming succeeds, no new message is added.
  const qsizetype shown = ui.messages.size();
  form->toggleMotionEmail();
  EXPECT_EQ(ui.messages.size(), shown);
  EXPECT_TRUE(form->runState().EmailArmed);
  EXPECT_EQ(picture(form->widgets().emailButton), QStringLiteral("email"));
  EXPECT_EQ(form->widgets().emailButton->toolTip(), QStringLiteral("Disable motion e-mail"));

  form->toggleMotionSnapshots();  // disarming snapshots leaves e-mail armed
  EXPECT_TRUE(form->runState().EmailArmed);
  form->toggleMotionEmail();
  EXPECT_FALSE(form->runState().EmailArmed);
  EXPECT_EQ(form->widgets().emailButton->toolTip(), QStringLiteral("Enable motion e-mail"));
}

TEST_F(MainWindowFixture, ArmingSnapshotsWithoutAFileAsksForOne) {
  createAndShow();
  openDevice(TestVideoDevices::stillName());
  form->settings().SnapFile.clear();
  // The fake UI answers the next file dialog with this path. With SnapFile empty, arming asks
  // through a JPEG save dialog and keeps the answer.
  ui.fileAnswers.push_back(dir.path(QStringLiteral("door.jpg")));
  form->toggleMotionSnapshots();
  ASSERT_EQ(ui.fileDialogs.size(), 1);
  EXPECT_EQ(ui.fileDialogs[0].filter, QStringLiteral("JPEG (*.jpg)|*.jpg"));
  EXPECT_EQ(ui.fileDialogs[0].defaultExtension, QStringLiteral(".jpg"));
  EXPECT_EQ(form->settings().SnapFile, dir.path(QStringLiteral("door.jpg")));
  EXPECT_TRUE(form->runState().SnapshotArmed);
}

TEST_F(MainWindowFixture, OtherWindowsArePlacedBesideTheMainWindow) {
  createAndShow();
  const LibJpegReader jpeg;
  ImageBrowser images(form->settings(), ui, jpeg);
  GstMediaPlayer player;
  VideoBrowser videos(form->settings(), ui, player);
  // The browsers only need the image and video windows, so the other two companions are null.
  form->setCompanionWindows(nullptr, nullptr, &images, &videos);
  form->move(100, 80);
  form->showImageBrowser();
  form->showVideoBrowser();
  EXPECT_TRUE(images.isVisible());
  // Each browser opens 20 px right and 40 px down from the main window's position.
  EXPECT_EQ(images.pos(), form->pos() + QPoint(20, 40));
  EXPECT_EQ(videos.pos(), form->pos() + QPoint(20, 40));
}

}  // namespace
}  // namespace vigilor

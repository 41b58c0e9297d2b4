#include "MainWindowFixture.h"

#include "GstMediaPlayer.h"

namespace vigilor {
namespace {

using test::MainWindowFixture;
using test::TestVideoDevices;

const QString kNeedSource = QStringLiteral("A video source needs to be selected.");

TEST_F(MainWindowFixture, WithoutASourceSnapshotAndEmailRefuseButMotionAndAlarmWork) {
  createAndShow();
  form->btnSnapshotClick();
  form->btnEmailClick();
  EXPECT_EQ(ui.texts(), (QStringList{kNeedSource, kNeedSource}));
  EXPECT_FALSE(form->runState().SnapshotArmed);
  EXPECT_EQ(picture(form->widgets().btnSnapshot), QString()) << "never switched";

  form->btnMotionClick();
  EXPECT_FALSE(form->settings().MotionEnabled);
  EXPECT_EQ(picture(form->widgets().btnMotion), QStringLiteral("motionoff"));
  EXPECT_EQ(form->widgets().btnMotion->toolTip(), QStringLiteral("Enable motion detection"));
  form->btnMotionClick();
  EXPECT_TRUE(form->settings().MotionEnabled);

  ui.messages.clear();
  form->btnAlarmClick();
  EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("Select an alarm sound on the \"Extras\" Tab")});
  EXPECT_FALSE(form->runState().AlarmArmed);
  form->settings().UseSiren = true;
  form->btnAlarmClick();
  EXPECT_TRUE(form->runState().AlarmArmed);
  EXPECT_EQ(picture(form->widgets().btnAlarm), QStringLiteral("alarm"));
  EXPECT_EQ(form->widgets().btnAlarm->toolTip(), QStringLiteral("Disable motion alarm"));
  form->settings().UseSiren = false;
  form->btnAlarmClick();  // an armed alarm can always be switched off
  EXPECT_FALSE(form->runState().AlarmArmed);
  EXPECT_EQ(picture(form->widgets().btnAlarm), QStringLiteral("alarmoff"));
}

TEST_F(MainWindowFixture, EmailNeedsSnapshotsAndCompleteSettings) {
  createAndShow();
  openDevice(TestVideoDevices::stillName());
  ASSERT_TRUE(video->isActive());

  form->btnEmailClick();
  EXPECT_EQ(ui.texts().last(),
            QStringLiteral("Enable \"Snapshot capture\" before enabling e-mails."));

  form->btnSnapshotClick();
  ASSERT_TRUE(form->runState().SnapshotArmed);
  EXPECT_EQ(picture(form->widgets().btnSnapshot), QStringLiteral("snapshot"));
  EXPECT_EQ(form->widgets().btnSnapshot->toolTip(), QStringLiteral("Disable motion snapshot"));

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
    form->btnEmailClick();
    EXPECT_EQ(ui.texts().last(), QLatin1String(c.message));
    EXPECT_FALSE(form->runState().EmailArmed);
  }

  form->settings().EmailUser = QStringLiteral("me");
  form->settings().EmailPassword = QStringLiteral("pw");
  const qsizetype shown = ui.messages.size();
  form->btnEmailClick();
  EXPECT_EQ(ui.messages.size(), shown);
  EXPECT_TRUE(form->runState().EmailArmed);
  EXPECT_EQ(picture(form->widgets().btnEmail), QStringLiteral("email"));
  EXPECT_EQ(form->widgets().btnEmail->toolTip(), QStringLiteral("Disable motion e-mail"));

  form->btnSnapshotClick();  // disarming snapshots leaves e-mail armed
  EXPECT_TRUE(form->runState().EmailArmed);
  form->btnEmailClick();
  EXPECT_FALSE(form->runState().EmailArmed);
  EXPECT_EQ(form->widgets().btnEmail->toolTip(), QStringLiteral("Enable motion e-mail"));
}

TEST_F(MainWindowFixture, ArmingSnapshotsWithoutAFileAsksForOne) {
  createAndShow();
  openDevice(TestVideoDevices::stillName());
  form->settings().SnapFile.clear();
  ui.fileAnswers.push_back(dir.path(QStringLiteral("door.jpg")));
  form->btnSnapshotClick();
  ASSERT_EQ(ui.fileDialogs.size(), 1);
  EXPECT_EQ(ui.fileDialogs[0].filter, QStringLiteral("JPEG (*.jpg)|*.jpg"));
  EXPECT_EQ(ui.fileDialogs[0].defaultExtension, QStringLiteral(".jpg"));
  EXPECT_EQ(form->settings().SnapFile, dir.path(QStringLiteral("door.jpg")));
  EXPECT_TRUE(form->runState().SnapshotArmed);
}

TEST_F(MainWindowFixture, OtherWindowsArePlacedBesideTheMainWindow) {
  createAndShow();
  TForm4 images(form->settings(), ui);
  GstMediaPlayer player;
  TForm5 videos(form->settings(), ui, player);
  form->setOtherWindows(nullptr, nullptr, &images, &videos);
  form->move(100, 80);
  form->mnuBrowseClick();
  form->BrowseVideos1Click();
  EXPECT_TRUE(images.isVisible());
  EXPECT_EQ(images.pos(), form->pos() + QPoint(20, 40));
  EXPECT_EQ(videos.pos(), form->pos() + QPoint(20, 40));
}

}  // namespace
}  // namespace vigilor

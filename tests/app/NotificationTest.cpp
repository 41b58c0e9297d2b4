#include "MainWindowFixture.h"
#include "TestServers.h"

#include <QJsonArray>
#include <QTimer>

#include <memory>

namespace vigilor {
namespace {

using test::TempDir;
using test::TestVideoDevices;

const QString kUser = QStringLiteral("camera");
const QString kPassword = QStringLiteral("secret");

// The main window watching the fed test camera with snapshots and e-mail
// armed; each test points e-mail and FTP at its own servers.
struct NotificationWindowTest : test::MainWindowFixture {
  void SetUp() override {
    writeIni(QStringLiteral("[Vigilor]\nSnapFile=%1\n")
                 .arg(dir.path(QStringLiteral("door.jpg")))
                 .toUtf8());
    createAndShow();
    openDevice(TestVideoDevices::fedName());
    ASSERT_TRUE(video().isActive());
    Settings& s = form->settings();
    s.EmailTo = QStringLiteral("one@example.com,two@example.com");
    s.EmailFrom = QStringLiteral("camera@example.com");
    s.EmailServer = QStringLiteral("127.0.0.1:1");
    s.FtpUser = kUser;
    s.FtpPassword = kPassword;
    s.FtpServer = QStringLiteral("127.0.0.1:1");
  }
  void arm() {
    form->toggleMotionSnapshots();
    form->toggleMotionEmail();
    ASSERT_TRUE(form->runState().EmailArmed) << ui.texts().join(QLatin1Char('|')).toStdString();
  }
  void tickWith(int red) {
    MainWindowFixture::tickWith(picture(red));
    lastRed_ = red;
  }
  // Motion, then the snapshot delay (which may end within the tick's own
  // step): the snapshot is saved and dispatched.
  void motionSnapshot() {
    if (lastRed_ < 0) {
      tickWith(10);  // the first tick only takes a reference
    }
    tickWith(lastRed_ == 10 ? 200 : 10);
    clock.advance(100);
  }

 private:
  int lastRed_ = -1;
};

TEST_F(NotificationWindowTest, AMotionSnapshotIsMailedAndUploadedAsSaved) {
  TempDir mailStore;
  TempDir ftpRoot;
  test::SmtpServer smtp(mailStore.path(), kUser, kPassword);
  test::FtpServer ftpServer(ftpRoot.path(), kUser, kPassword);
  ASSERT_TRUE(QDir(ftpRoot.path()).mkdir(QStringLiteral("pub")));
  Settings& s = form->settings();
  s.DateTimeSnap = true;
  s.EmailServer = smtp.address();
  s.EmailLogin = true;
  s.EmailUser = kUser;
  s.EmailPassword = kPassword;
  s.EmailAttach = true;
  s.FtpEnabled = true;
  s.FtpServer = ftpServer.address();
  s.FtpDirectory = QStringLiteral("/pub/");
  arm();
  motionSnapshot();

  const QString name = QFileInfo(s.LastSnapshotPath).fileName();
  EXPECT_TRUE(name.contains(QLatin1Char('#')) && name.contains(QLatin1Char('@')));
  const QByteArray saved = TempDir::readBytes(s.LastSnapshotPath);
  ASSERT_FALSE(saved.isEmpty());
  EXPECT_TRUE(ui.texts().isEmpty()) << ui.texts().join(QLatin1Char('|')).toStdString();
  ASSERT_EQ(smtp.messageCount(), 1);
  const QJsonObject message = smtp.message(1);
  EXPECT_EQ(message[QStringLiteral("rcpt_tos")].toArray().size(), 2);
  EXPECT_EQ(message[QStringLiteral("attachments")]
                .toArray()[0]
                .toObject()[QStringLiteral("name")]
                .toString(),
            name);
  EXPECT_EQ(smtp.attachment(1, 0), saved);
  EXPECT_EQ(TempDir::readBytes(ftpRoot.path(QStringLiteral("pub/")) + name), saved);

  const RunState& state = form->runState();
  EXPECT_EQ(state.EmailsSent, 1);
  EXPECT_TRUE(state.EmailWaitActive);
  EXPECT_TRUE(state.FtpFirstDone);
  EXPECT_TRUE(state.FtpInhibitActive);
  EXPECT_TRUE(form->motionTimer.enabled()) << "restarted after the upload";

  // The next snapshot after the hold: first-only e-mail and FTP are done.
  clock.advance(10'000);
  motionSnapshot();
  EXPECT_EQ(smtp.messageCount(), 1);
}

TEST_F(NotificationWindowTest, AMotionSnapshotReachesThePhoneAsSavedOncePerCooldown) {
  TempDir httpStore;
  test::HttpServer http(httpStore.path());
  Settings& s = form->settings();
  s.DateTimeSnap = true;
  s.Ntfy = true;
  s.NtfyUrl = http.url() + QStringLiteral("/frontdoor");
  s.Hook = true;
  s.HookUrl = http.url() + QStringLiteral("/hook");
  s.NotifyCooldown = 60;
  form->toggleMotionSnapshots();  // e-mail stays off
  motionSnapshot();
  EXPECT_TRUE(ui.texts().isEmpty()) << ui.texts().join(QLatin1Char('|')).toStdString();
  const QByteArray saved = TempDir::readBytes(s.LastSnapshotPath);
  ASSERT_FALSE(saved.isEmpty());
  ASSERT_EQ(http.requestCount(), 2);
  EXPECT_EQ(http.header(1, QStringLiteral("Filename")), QFileInfo(s.LastSnapshotPath).fileName());
  EXPECT_EQ(http.body(1), saved);
  EXPECT_EQ(http.field(2, QStringLiteral("file")), saved);

  // Motion again past the snapshot hold (the snapshot delay may fall inside
  // the motion tick's step), inside the cooldown, then past it.
  clock.advance(10'000);
  const QString first = s.LastSnapshotPath;
  tickWith(10);
  clock.advance(100);
  ASSERT_NE(s.LastSnapshotPath, first);
  EXPECT_EQ(http.requestCount(), 2);
  clock.advance(60'000);
  const QString second = s.LastSnapshotPath;
  tickWith(200);
  clock.advance(100);
  ASSERT_NE(s.LastSnapshotPath, second);
  ASSERT_EQ(http.requestCount(), 4);
  EXPECT_EQ(http.body(3), TempDir::readBytes(s.LastSnapshotPath));
}

TEST_F(NotificationWindowTest, TimersRunDuringAStalledUploadAndClosingEndsIt) {
  test::SilentServer stalled("220 ready",
                             {{"USER", "331 password please"}, {"PASS", "230 logged in"}});
  Settings& s = form->settings();
  s.FtpEnabled = true;
  s.FtpServer = stalled.address();
  form->toggleMotionSnapshots();
  bool motionDuring = true;
  bool connectedDuring = false;
  bool inhibitEndedDuring = false;
  QTimer::singleShot(300, [&] {
    motionDuring = form->motionTimer.enabled();
    connectedDuring = form->runState().FtpConnected;
    clock.advance(5000);
    inhibitEndedDuring = !form->runState().FtpInhibitActive;
    form->close();
  });
  // Had closing not ended the upload, it would fail at the stall limit with
  // a box; a closing program reports nothing.
  motionSnapshot();
  EXPECT_TRUE(motionDuring) << "detection goes on while the upload waits";
  EXPECT_TRUE(connectedDuring);
  EXPECT_TRUE(inhibitEndedDuring) << "ftpInhibitTimer ticked in the middle of the upload";
  EXPECT_FALSE(form->runState().FtpFirstDone);
  EXPECT_TRUE(ui.texts().isEmpty()) << "a closing program reports no failure";
}

// A server that lets us log in and then hangs blinds nothing: for 20 s of
// motion a snapshot is taken after every hold while the upload waits, none
// of them starts a second upload, and once the hung one has failed the next
// snapshot goes to the working server.
TEST_F(NotificationWindowTest, AHungUploadNeverPausesSnapshotsAndTheNextReachesAWorkingServer) {
  TempDir ftpRoot;
  test::FtpServer working(ftpRoot.path(), kUser, kPassword);
  auto hung = std::make_unique<test::SilentServer>(
      "220 ready",
      QMap<QByteArray, QByteArray>{{"USER", "331 password please"}, {"PASS", "230 logged in"}});
  Settings& s = form->settings();
  s.IncrementSnap = true;
  s.FtpEnabled = true;
  s.FtpEvery = true;
  s.FtpServer = hung->address();
  form->snapshotHoldTimer.setIntervalMs(1000);
  form->toggleMotionSnapshots();
  int numberAtStart = 0;
  int numberAfterStall = 0;
  QTimer whileUploading;
  whileUploading.setInterval(20);
  QObject::connect(&whileUploading, &QTimer::timeout, [&] {
    if (!form->runState().FtpConnected) {
      return;
    }
    whileUploading.stop();
    numberAtStart = s.SnapNumber;
    for (int tick = 0; tick < 80; ++tick) {  // 20 s, motion on every tick
      tickWith(tick % 2 == 0 ? 200 : 10);
    }
    numberAfterStall = s.SnapNumber;
    s.FtpServer = working.address();
    hung.reset();  // the hung server goes away: the upload fails
  });
  whileUploading.start();
  motionSnapshot();
  EXPECT_GE(numberAfterStall - numberAtStart, 14) << "a snapshot after each hold";
  EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("FTP Error - unable to upload image file:") +
                                    dir.path(QStringLiteral("door1.jpg"))});
  EXPECT_TRUE(QDir(ftpRoot.path(QStringLiteral("login")))
                  .entryList(QDir::Files | QDir::NoDotAndDotDot)
                  .isEmpty())
      << "no second upload started while the first waited";

  clock.advance(1000);  // past the hold
  motionSnapshot();
  EXPECT_EQ(TempDir::readBytes(ftpRoot.path(QStringLiteral("login/")) +
                               QFileInfo(s.LastSnapshotPath).fileName()),
            TempDir::readBytes(s.LastSnapshotPath));
}

TEST_F(NotificationWindowTest, TimersRunDuringAStalledSendAndNothingFollowsTheClose) {
  TempDir ftpRoot;
  test::FtpServer ftpServer(ftpRoot.path(), kUser, kPassword);
  test::SilentServer stalled(
      "220 ready",
      {{"EHLO", "250 ok"}, {"MAIL", "250 ok"}, {"RCPT", "250 ok"}, {"DATA", "354 go on"}});
  Settings& s = form->settings();
  s.EmailServer = stalled.address();
  s.FtpEnabled = true;
  s.FtpServer = ftpServer.address();
  arm();
  bool holdEndedDuring = false;
  QTimer::singleShot(300, [&] {
    clock.advance(10'000);  // motion ticks and the end of the hold, all inside the send
    holdEndedDuring = !form->runState().SnapshotHoldActive;
    form->close();
  });
  motionSnapshot();
  EXPECT_TRUE(holdEndedDuring);
  EXPECT_EQ(form->runState().EmailsSent, 0);
  EXPECT_TRUE(ui.texts().isEmpty()) << ui.texts().join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(QDir(ftpRoot.path(QStringLiteral("login")))
                  .entryList(QDir::Files | QDir::NoDotAndDotDot)
                  .isEmpty())
      << "no upload starts once the window has closed";
}

// An upload, with a source or without one, leaves the motion ticks as they
// were.
TEST_F(NotificationWindowTest, AnUploadLeavesTheMotionTicksAsTheyWere) {
  form->settings().DebugMode = true;
  form->settings().LastSnapshotPath = dir.path(QStringLiteral("door.jpg"));
  form->uploadSnapshot();
  EXPECT_TRUE(form->motionTimer.enabled());
  form->setSourceItem(-1);
  form->openSelectedSource();  // no device chosen: the source closes
  ASSERT_FALSE(video().isActive());
  const bool ticking = form->motionTimer.enabled();
  form->uploadSnapshot();
  EXPECT_EQ(form->motionTimer.enabled(), ticking);
  EXPECT_EQ(ui.texts(), QStringList(2, QStringLiteral("Debug -> FTP Client connect: ") +
                                           dir.path(QStringLiteral("door.jpg"))));
}

}  // namespace
}  // namespace vigilor

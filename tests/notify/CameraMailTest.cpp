/*
 * Checks the mails about a lost camera and its return. The fixture wires a CameraMail to an
 * EmailSender that shares its Settings, FakeUi, CurlMailClient and DebugMode, and sends to a real
 * SMTP test server. A delay timer on a ManualClock calls onDelayElapsed when it ticks. cameraLost
 * starts the wait, a lost mail goes out only once the clock reaches the delay, and cameraBack
 * mails only after a lost mail went. Tests move time with clock.advance and read what arrived
 * through the server's messages, which are numbered from 1.
 */
#include "CameraMail.h"
#include "CurlMailClient.h"
#include "DebugMode.h"
#include "EmailSender.h"
#include "FakeUi.h"
#include "ManualClock.h"
#include "QStringPrinter.h"
#include "RunState.h"
#include "Settings.h"
#include "TempDir.h"
#include "TestServers.h"
#include "Timer.h"

#include <QJsonArray>

#include <functional>

#include <gtest/gtest.h>

namespace vigilor {
namespace {

using test::TempDir;

// The camera mails with the e-mail sender they share the client and the
// message with, against the real SMTP test server on a steppable clock.
struct CameraMailTest : testing::Test {
  TempDir dir;
  test::SmtpServer server{dir.path(), QStringLiteral("watcher"), QStringLiteral("pw")};
  Settings settings;
  RunState state;
  test::FakeUi ui;
  test::ManualClock clock;
  CurlMailClient client;
  DebugMode debugMode{settings};
  Timer emailWaitTimer{clock, 300'000, false, nullptr};
  Timer dailyEmailTimer{clock, 86'400'000, true, nullptr};
  // The first test expects the lost mail exactly 30 000 ms after the loss, so this timer's period
  // is what sets that moment.
  Timer delayTimer{clock, CameraMail::kLostMailDelayMs, false, nullptr};
  EmailSender sender{settings,       state,          ui, clock, client, debugMode,
                     emailWaitTimer, dailyEmailTimer};
  CameraMail mail{settings, ui, client, debugMode, sender, delayTimer};

  void SetUp() override {
    // The tick is wired here rather than at construction because `mail` is declared after the
    // timer. Without this callback the delay would elapse and no lost mail would ever go.
    delayTimer.setOnTick([this] { mail.onDelayElapsed(); });
    settings.EmailServer = server.address();
    settings.EmailTo = QStringLiteral("watcher@example.com");
    settings.EmailFrom = QStringLiteral("camera@example.com");
    settings.EmailSubject = QStringLiteral("Garage");
    // Lost mails are switched on for every test; the "LostEmail off" case shows that nothing goes
    // without this.
    settings.LostEmail = true;
  }
  // Reads the Subject header out of the JSON the server keeps for message `n`, where the first
  // message is 1.
  QString subject(int n) const {
    return server.message(n)[QStringLiteral("headers")]
        .toObject()[QStringLiteral("Subject")]
        .toString();
  }
  // Lost now, back after `lostMs`.
  void loseFor(std::int64_t lostMs) {
    // Both moments come from clock.localNow, so the subjects carry the manual clock's wall time
    // and not the real one.
    mail.cameraLost(clock.localNow(), QStringLiteral("Garage door"));
    clock.advance(lostMs);
    mail.cameraBack(clock.localNow());
  }
};

TEST_F(CameraMailTest, ALongLossSendsOneLostMailAfterThirtySecondsAndOneBackMail) {
  // The trace for the back time: 29 999 + 1 + 600 000 ms is 10 min 30 s after 2:30:12 PM, which
  // gives the 2:40:42 PM expected in the second subject.
  mail.cameraLost(clock.localNow(), QStringLiteral("Garage door"));  // 2:30:12 PM
  clock.advance(29'999);
  EXPECT_EQ(server.messageCount(), 0);
  clock.advance(1);
  ASSERT_EQ(server.messageCount(), 1);
  EXPECT_EQ(subject(1), QStringLiteral("Garage - camera \"Garage door\" lost at 2:30:12 PM"));
  clock.advance(600'000);
  EXPECT_EQ(server.messageCount(), 1) << "said once";

  mail.cameraBack(clock.localNow());
  ASSERT_EQ(server.messageCount(), 2);
  EXPECT_EQ(subject(2), QStringLiteral("Garage - camera \"Garage door\" back at 2:40:42 PM"));
  EXPECT_TRUE(ui.texts().isEmpty()) << ui.texts().join(QLatin1Char('|')).toStdString();
  // Camera mails travel through the shared sender but leave its pacing state alone: nothing is
  // counted and no wait starts.
  EXPECT_EQ(state.EmailsSent, 0) << "not counted by the motion mails' pacing";
  EXPECT_FALSE(state.EmailWaitActive);
}

TEST_F(CameraMailTest, NothingIsSentWhenTheMailsCannotOrMayNotGo) {
  struct Case {
    const char* name;
    std::function<void(Settings&)> change;
    std::int64_t lostMs;
  };
  const Case cases[] = {
      {"back within 30 s", [](Settings&) {}, 29'000},
      {"LostEmail off", [](Settings& s) { s.LostEmail = false; }, 120'000},
      {"debug mode", [](Settings& s) { s.DebugMode = true; }, 120'000},
      {"no server", [](Settings& s) { s.EmailServer.clear(); }, 120'000},
      {"no password", [](Settings& s) { s.EmailLogin = true; }, 120'000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case changes a copy of the settings and puts them back at the end, so no case leaks
    // into the next one or into the closing check.
    const Settings kept = settings;
    c.change(settings);
    loseFor(c.lostMs);
    // Two more minutes let any lost mail that was still pending reach its delay, so a zero count
    // means it was really held back.
    clock.advance(120'000);
    EXPECT_EQ(server.messageCount(), 0);
    EXPECT_TRUE(ui.texts().isEmpty()) << "an unattended watch shows no box for this";
    settings = kept;
  }
  // A loss that did go out is followed by its return, even after losses that did not.
  loseFor(31'000);
  EXPECT_EQ(server.messageCount(), 2);
}

TEST_F(CameraMailTest, TheSnapshotGoesAlongOnlyWhenAttachmentsAreSet) {
  settings.LastSnapshotPath = dir.path(QStringLiteral("door.jpg"));
  TempDir::writeBytes(settings.LastSnapshotPath, QByteArray("\xff\xd8\xff\xe0 door", 9));
  loseFor(40'000);
  settings.EmailAttach = true;
  loseFor(40'000);
  // Two loss cycles each send a lost mail and a back mail, so 4 in all. Messages 1 and 2 go before
  // attachments are switched on, and 3 and 4 after.
  ASSERT_EQ(server.messageCount(), 4);
  for (int n : {1, 2}) {
    EXPECT_TRUE(server.message(n)[QStringLiteral("attachments")].toArray().isEmpty()) << n;
  }
  for (int n : {3, 4}) {
    const QJsonArray attachments = server.message(n)[QStringLiteral("attachments")].toArray();
    ASSERT_EQ(attachments.size(), 1) << n;
    EXPECT_EQ(server.attachment(n, 0), QByteArray("\xff\xd8\xff\xe0 door", 9));
  }
}

TEST_F(CameraMailTest, AFailedLostMailIsReportedAndNoBackMailFollows) {
  // Nothing listens on port 1 on the loopback address, so the lost mail fails with a connect error
  // after the 30 s delay, well inside the 60 s loss.
  settings.EmailServer = QStringLiteral("127.0.0.1:1");
  loseFor(60'000);
  EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("Error connecting to remote mail server.")});
  EXPECT_EQ(server.messageCount(), 0);
  // Even with the server restored and more time passed, the failed lost mail is not retried and no
  // back mail is queued.
  settings.EmailServer = server.address();
  clock.advance(60'000);
  EXPECT_EQ(server.messageCount(), 0);
}

}  // namespace
}  // namespace vigilor

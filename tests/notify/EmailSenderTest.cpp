/*
 * Checks EmailSender: when a motion snapshot leads to a mail and what a send does. The fixture
 * gives the sender a 5-minute wait timer and a repeating 24-hour daily timer on a ManualClock,
 * whose ticks call onWaitElapsed and onDailyPeriodElapsed. Debug mode is on by default, so each
 * send shows a debug text instead of connecting, and sends() counts those texts.
 * motionSnapshotSaved applies the first-only, wait and daily-limit settings before sending, while
 * send() sends at once. RunState's EmailsSent, EmailWaitActive and DailyTimerRunning hold the
 * pacing state that the tests inspect. Real sends go to an SmtpServer, or to a SilentServer that
 * stalls.
 */
#include "ByteText.h"
#include "CurlMailClient.h"
#include "DebugMode.h"
#include "EmailSender.h"
#include "EventWait.h"
#include "FakeUi.h"
#include "ManualClock.h"
#include "QStringPrinter.h"
#include "RunState.h"
#include "Settings.h"
#include "TempDir.h"
#include "TestServers.h"
#include "Timer.h"

#include <QJsonArray>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace vigilor {
namespace {

using test::TempDir;

constexpr std::int64_t kMinute = 60'000;
constexpr std::int64_t kHour = 60 * kMinute;
const QString kDebugText = QStringLiteral("Debug -> Sending e-mail. ");
const QString kSendError = QStringLiteral("Error connecting to remote mail server.");
// The program's 30 s, shortened so that no test waits for it.
constexpr std::chrono::seconds kTestStallTimeout{1};

// The sender with the main window's two timers on a steppable clock; motion
// snapshots are asked for at chosen moments.
struct EmailSenderTest : testing::Test {
  TempDir dir;
  Settings settings;
  RunState state;
  test::FakeUi ui;
  test::ManualClock clock;
  // The client gives up on a server that stops answering after this timeout, so a stalled send
  // ends in about a second instead of hanging.
  CurlMailClient client{kTestStallTimeout};
  DebugMode debugMode{settings};
  Timer emailWaitTimer{clock, 300'000, false, nullptr};
  Timer dailyEmailTimer{clock, 86'400'000, true, nullptr};
  EmailSender sender{settings,       state,          ui, clock, client, debugMode,
                     emailWaitTimer, dailyEmailTimer};

  void SetUp() override {
    emailWaitTimer.setOnTick([this] { sender.onWaitElapsed(); });
    dailyEmailTimer.setOnTick([this] { sender.onDailyPeriodElapsed(); });
    // By default nothing listens at this address; debug mode keeps most tests from connecting at
    // all, and the tests that send for real set their own server.
    settings.EmailServer = QStringLiteral("127.0.0.1:1");
    settings.EmailTo = QStringLiteral("watcher@example.com");
    settings.EmailFrom = QStringLiteral("camera@example.com");
    settings.DebugMode = true;
    // The sender is armed in every test; the pacing cases replace the whole RunState and so set
    // this again.
    state.EmailArmed = true;
  }
  // Every debug-mode send adds one copy of kDebugText, so this count equals the number of sends so
  // far.
  int sends() const { return static_cast<int>(ui.texts().count(kDebugText)); }
  // Moves to an absolute time measured from the clock's start by advancing the difference, which
  // fires any timer ticks on the way. `ms` must not be earlier than the current time.
  void at(std::int64_t ms) { clock.advance(ms - clock.elapsedMs()); }
};

// One pacing scenario: the four rule settings, the minutes at which snapshots are saved, and the
// minutes expected to produce a mail.
struct PacingCase {
  const char* name;
  bool firstOnly;
  bool wait;
  bool limitDaily;
  int maxPerDay;
  // Motion snapshots from start-up, in minutes; and those that were e-mailed.
  std::vector<double> snapshots;
  std::vector<double> emailed;
};

TEST_F(EmailSenderTest, PacingOverDaysFollowsTheChosenRule) {
  // The trace for the third case: minute 1 sends and starts the 5-minute wait, so 3 and 5.5 are
  // held. 6.5 sends and 8 is held. 12 is the day's third send, so the limit of 3 holds 30 and 600.
  // The daily tick at 1440 resets the count, so 1440.5 sends, 1443 falls inside its wait, and 1447
  // sends.
  const PacingCase cases[] = {
      {"first only, daily limit: the first of each 24-hour period",
       true,
       false,
       true,
       5,
       {1, 2, 600, 1439, 1441, 2000, 2879, 2881},
       {1, 1441, 2881}},
      {"first only, no daily limit: the first, the first after 24 hours, then none",
       true,
       false,
       false,
       5,
       {1, 30, 1441, 1500, 2881, 5000},
       {1, 1441}},
      {"wait 5 minutes with at most 3 a day",
       false,
       true,
       true,
       3,
       {1, 3, 5.5, 6.5, 8, 12, 30, 600, 1440.5, 1443, 1447},
       {1, 6.5, 12, 1440.5, 1447}},
      {"wait 5 minutes without a limit",
       false,
       true,
       false,
       3,
       {1, 3, 6.5, 12, 17.5, 23, 1441, 1442},
       {1, 6.5, 12, 17.5, 23, 1441}},
  };
  for (const PacingCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh start-up for each case.
    state = RunState();
    state.EmailArmed = true;
    ui.messages.clear();
    dailyEmailTimer.setEnabled(false);
    emailWaitTimer.setEnabled(false);
    at(clock.elapsedMs() + 10 * 24 * kHour);
    const std::int64_t start = clock.elapsedMs();
    dailyEmailTimer.setEnabled(true);
    settings.EmailFirstOnly = c.firstOnly;
    settings.EmailWait = c.wait;
    settings.EmailLimitDaily = c.limitDaily;
    settings.EmailMaxPerDay = c.maxPerDay;
    std::vector<double> emailed;
    for (const double minute : c.snapshots) {
      at(start + static_cast<std::int64_t>(minute * kMinute));
      const int before = sends();
      sender.motionSnapshotSaved();
      // A single snapshot may cause at most one mail; the minutes that did send are gathered and
      // compared as a whole.
      ASSERT_LE(sends() - before, 1) << "at minute " << minute;
      if (sends() > before) emailed.push_back(minute);
    }
    EXPECT_EQ(emailed, c.emailed);
  }
}

TEST_F(EmailSenderTest, TimerTicksEndTheWaitAndTheDailyPeriod) {
  settings.EmailWait = true;
  settings.EmailFirstOnly = false;
  settings.EmailLimitDaily = false;
  // With the wait on but no daily limit, a send counts, starts the one-shot wait timer and leaves
  // the daily period unmarked.
  sender.send();
  EXPECT_EQ(state.EmailsSent, 1);
  EXPECT_TRUE(state.EmailWaitActive);
  EXPECT_TRUE(emailWaitTimer.enabled());
  EXPECT_FALSE(state.DailyTimerRunning) << "no daily limit: the daily period is not marked";
  at(5 * kMinute);
  EXPECT_FALSE(state.EmailWaitActive);
  EXPECT_FALSE(emailWaitTimer.enabled()) << "one tick per send";
  // The daily tick clears the count and switches its own timer off while the limit is off.
  at(24 * kHour);
  EXPECT_EQ(state.EmailsSent, 0);
  EXPECT_FALSE(dailyEmailTimer.enabled()) << "stops while the daily limit is off";
  EXPECT_FALSE(state.DailyTimerRunning);
}

TEST_F(EmailSenderTest, AFailedSendChangesNoCounterButStartsTheDailyTimer) {
  settings.DebugMode = false;
  settings.EmailLimitDaily = false;
  // The first daily tick, with the limit off, stops the timer. This sets up the check that a later
  // failed send starts it again.
  at(24 * kHour);  // the first period ends; without the limit the timer stops
  ASSERT_FALSE(dailyEmailTimer.enabled());
  settings.EmailLimitDaily = true;
  // Listening on port 0 picks a free port; closing it straight away makes connections to that port
  // be refused.
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
  settings.EmailServer = QStringLiteral("127.0.0.1:%1").arg(closed.serverPort());
  closed.close();
  at(30 * kHour);
  // The send at 30 h fails: only the error text appears, no counter or wait changes, yet the daily
  // timer starts.
  sender.send();
  EXPECT_EQ(ui.texts(), QStringList{kSendError});
  EXPECT_EQ(state.EmailsSent, 0);
  EXPECT_FALSE(state.EmailWaitActive);
  EXPECT_FALSE(emailWaitTimer.enabled());
  EXPECT_TRUE(state.DailyTimerRunning);
  EXPECT_TRUE(dailyEmailTimer.enabled());
  // Setting the count by hand shows when the new period ends. It holds until just before 54 h,
  // which is 30 h plus 24 h, and is cleared at 54 h, so the period runs from the failed send.
  state.EmailsSent = 3;
  at(54 * kHour - 1);
  EXPECT_EQ(state.EmailsSent, 3) << "the new period counts from that send";
  at(54 * kHour);
  EXPECT_EQ(state.EmailsSent, 0);
}

TEST_F(EmailSenderTest, IncompleteSettingsShowOneMessageAndChangeNothing) {
  // The first send lacks both recipient and server and yields only the server message. The second
  // lacks only the password and yields only the password message. Neither counts nor starts a
  // timer.
  settings.EmailTo.clear();
  settings.EmailServer.clear();
  sender.send();
  settings.EmailTo = QStringLiteral("a@example.com");
  settings.EmailServer = QStringLiteral("127.0.0.1:1");
  settings.EmailLogin = true;
  sender.send();
  EXPECT_EQ(ui.texts(), QStringList({QStringLiteral("An SMTP server needs to be specified."),
                                     QStringLiteral("A Password needs to be specified.")}));
  EXPECT_EQ(state.EmailsSent, 0);
  EXPECT_FALSE(state.DailyTimerRunning);
  EXPECT_FALSE(emailWaitTimer.enabled());
}

// In debug mode the text names the attachment path even though no such file exists, and the send
// still counts.
TEST_F(EmailSenderTest, DebugModeNamesTheAttachmentEvenWhenItIsMissing) {
  settings.EmailAttach = true;
  settings.LastSnapshotPath = dir.path(QStringLiteral("gone.jpg"));
  sender.send();
  EXPECT_EQ(ui.texts(),
            QStringList{kDebugText + QStringLiteral("Attachment: ") + settings.LastSnapshotPath});
  EXPECT_EQ(state.EmailsSent, 1);
}

TEST_F(EmailSenderTest, RealSendsCarryTheBodyRecipientsAndTheCurrentSnapshot) {
  test::SmtpServer server(dir.path(), QStringLiteral("watcher"), QStringLiteral("pw"));
  settings.DebugMode = false;
  settings.EmailServer = server.address();
  // Two comma-separated addresses become two envelope recipients on the server.
  settings.EmailTo = QStringLiteral("one@example.com, two@example.com");
  settings.EmailBody = QStringLiteral("Front door\r\nCamera 1");
  settings.EmailLogin = true;
  settings.EmailUser = QStringLiteral("watcher");
  settings.EmailPassword = QStringLiteral("pw");
  settings.EmailAttach = true;
  settings.LastSnapshotPath = dir.path(QStringLiteral("door1.jpg"));
  TempDir::writeBytes(settings.LastSnapshotPath, QByteArray("\xff\xd8\xff\xe0 first", 10));
  sender.send();
  settings.EmailTo = QStringLiteral("three@example.com");
  // The second send's snapshot path was never written; it still goes out, without an attachment
  // and without an error.
  settings.LastSnapshotPath = dir.path(QStringLiteral("door2.jpg"));  // never written
  sender.send();
  EXPECT_TRUE(ui.texts().isEmpty()) << ui.texts().join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(state.EmailsSent, 2);
  ASSERT_EQ(server.messageCount(), 2);

  const QJsonObject first = server.message(1);
  EXPECT_EQ(first[QStringLiteral("rcpt_tos")].toArray().size(), 2);
  EXPECT_EQ(first[QStringLiteral("auth")].toObject()[QStringLiteral("mechanism")].toString(),
            QStringLiteral("LOGIN"));
  QString body = first[QStringLiteral("body")].toString();
  // Line ends are normalized before splitting, so the check covers the lines themselves and not
  // the CRLF that SMTP uses.
  body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  // The manual clock starts on Thursday 5 March 2026 at 14:30:12.
  EXPECT_EQ(body.split(QLatin1Char('\n')),
            QStringList({QStringLiteral("Thu 05 Mar  14:30:12"), QString(35, QLatin1Char('-')),
                         QStringLiteral("Front door"), QStringLiteral("Camera 1")}));
  const QJsonArray attachments = first[QStringLiteral("attachments")].toArray();
  ASSERT_EQ(attachments.size(), 1);
  EXPECT_EQ(attachments[0].toObject()[QStringLiteral("name")].toString(),
            QStringLiteral("door1.jpg"));
  EXPECT_EQ(server.attachment(1, 0), QByteArray("\xff\xd8\xff\xe0 first", 10));

  const QJsonObject second = server.message(2);
  EXPECT_EQ(second[QStringLiteral("rcpt_tos")].toArray().size(), 1);
  EXPECT_TRUE(second[QStringLiteral("attachments")].toArray().isEmpty());
}

// A rejected login gives the same generic error as a refused connection, and nothing is counted or
// stored.
TEST_F(EmailSenderTest, AWrongPasswordGivesTheMessageAndCountsNothing) {
  test::SmtpServer server(dir.path(), QStringLiteral("watcher"), QStringLiteral("pw"));
  settings.DebugMode = false;
  settings.EmailServer = server.address();
  settings.EmailLogin = true;
  settings.EmailUser = QStringLiteral("watcher");
  settings.EmailPassword = QStringLiteral("wrong");
  sender.send();
  EXPECT_EQ(ui.texts(), QStringList{kSendError});
  EXPECT_EQ(state.EmailsSent, 0);
  EXPECT_FALSE(state.EmailWaitActive);
  EXPECT_EQ(server.messageCount(), 0);
}

TEST_F(EmailSenderTest, AStalledSendFailsLikeAnyOtherAndTheNextSnapshotTriesAgain) {
  // Takes the whole message, then never confirms it.
  test::SilentServer stalled(
      "220 ready",
      {{"EHLO", "250 ok"}, {"MAIL", "250 ok"}, {"RCPT", "250 ok"}, {"DATA", "354 go on"}});
  settings.DebugMode = false;
  settings.EmailServer = stalled.address();
  settings.EmailFirstOnly = true;
  settings.EmailLimitDaily = true;
  const test::Watchdog watchdog(20'000, [this] { client.shutDown(); });
  sender.motionSnapshotSaved();
  EXPECT_EQ(ui.texts(), QStringList{kSendError});
  EXPECT_EQ(state.EmailsSent, 0);
  EXPECT_FALSE(state.EmailWaitActive);
  // The failed first-only send does not use up the "first" mail, although the daily period has
  // started.
  EXPECT_TRUE(state.DailyTimerRunning);

  TempDir store;
  test::SmtpServer server(store.path(), QStringLiteral("watcher"), QStringLiteral("pw"));
  settings.EmailServer = server.address();
  sender.motionSnapshotSaved();
  EXPECT_EQ(server.messageCount(), 1);
  EXPECT_EQ(state.EmailsSent, 1);
  // The second snapshot's successful send adds no text, so the single error is still all the UI
  // has shown.
  EXPECT_EQ(ui.texts().size(), 1);
}

TEST_F(EmailSenderTest, ASnapshotNameThatIsNotUtf8IsAttachedByItsBytes) {
  TempDir store;
  test::SmtpServer server(store.path(), QStringLiteral("watcher"), QStringLiteral("pw"));
  // Giving the length keeps the embedded zero byte, which a plain C string would cut off.
  const QByteArray picture("\xff\xd8\xff\xe0 Latin-1 named\r\n\x00\xff", 20);
  const QByteArray path = dir.nativePath("caf\xe9.jpg");  // Latin-1
  ASSERT_TRUE(TempDir::writeNativeBytes(path, picture));
  settings.DebugMode = false;
  settings.EmailServer = server.address();
  settings.EmailAttach = true;
  // The native path bytes are turned into text with textFromBytes. The attachment read back must
  // match the written bytes, so the path has to survive the round trip to the same file.
  settings.LastSnapshotPath = textFromBytes(path);
  sender.send();
  EXPECT_TRUE(ui.texts().isEmpty()) << ui.texts().join(QLatin1Char('|')).toStdString();
  ASSERT_EQ(server.messageCount(), 1);
  const QJsonArray attachments = server.message(1)[QStringLiteral("attachments")].toArray();
  ASSERT_EQ(attachments.size(), 1);
  EXPECT_EQ(server.attachment(1, 0), picture);
}

}  // namespace
}  // namespace vigilor

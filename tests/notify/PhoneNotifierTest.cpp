/*
 * Drives PhoneNotifier through its three channels, ntfy, Telegram and a web hook, using the real
 * CurlHttpClient against local recording servers and a ManualClock. It checks what each server
 * receives and what FakeUi shows. Each test sets fields on the fixture's Settings, then calls
 * motionSnapshotSaved or test. It then reads the recorded requests by their 1-based number, along
 * with their headers, body and form fields. The snapshot is a real file written in SetUp, so the
 * picture is compared byte for byte from disk to server. Cooldowns are stepped through by
 * advancing the clock in milliseconds. The last two tests call AddressRefusal and
 * IsoTimeWithOffset directly.
 */
#include "CurlHttpClient.h"
#include "DateTimePattern.h"
#include "DebugMode.h"
#include "EventWait.h"
#include "FakeUi.h"
#include "ManualClock.h"
#include "PhoneNotifier.h"
#include "PhoneRequests.h"
#include "QStringPrinter.h"
#include "Settings.h"
#include "TempDir.h"
#include "TestServers.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>

namespace vigilor {
namespace {

using test::TempDir;

// The program's 30 s, shortened so that no test waits for it.
constexpr std::chrono::seconds kTestStallTimeout{1};
// A picture with what a careless transfer would change: line ends, a NUL,
// bytes above 0x7F and a line that looks like a multipart boundary.
const QByteArray kPicture("\xff\xd8\xff\xe0\r\n--boundary\r\n\x00\n\r\x80\xfe\xff\xd9", 23);
// The ntfy Filename header, the Telegram photo field and the hook's file field are each expected
// to carry this name unchanged. The hook's time is expected to be the same moment that is written
// in it.
const QString kName = QStringLiteral("door#05Mar26@143012.jpg");

// The notifier on a steppable clock with the real HTTP client against a
// local recording server; the snapshot is a real file.
struct PhoneNotifierTest : testing::Test {
  TempDir store;
  TempDir local;
  Settings settings;
  test::FakeUi ui;
  test::ManualClock clock;
  // The short stall timeout is what lets the stalled-server test fail after about a second.
  CurlHttpClient client{kTestStallTimeout};
  DebugMode debugMode{settings};
  // The notifier takes references to the five members above it. Members are built in declaration
  // order, so these must stay declared before it.
  PhoneNotifier notifier{settings, ui, clock, client, debugMode};
  // The server records each request it gets into the store directory, which is declared first so
  // it exists when the server is built.
  test::HttpServer server{store.path()};

  // Every test starts with the picture saved under kName in its own temporary directory. The
  // subject becomes the ntfy Title and the start of the Telegram caption.
  void SetUp() override {
    settings.EmailSubject = QStringLiteral("Front door");
    settings.LastSnapshotPath = local.path(kName);
    TempDir::writeBytes(settings.LastSnapshotPath, kPicture);
  }
  // Joins every shown text with '|', so one contains check covers all messages and a failing check
  // prints them all.
  QString messages() const { return ui.texts().join(QLatin1Char('|')); }
  // Gives a recorded form's fields by position, for checking their order, names, file names and
  // content types.
  QJsonObject field(int request, int index) const {
    return server.request(request)[QStringLiteral("fields")].toArray().at(index).toObject();
  }
};

// Addresses are set but none of Ntfy, Telegram or Hook is switched on, so neither a request nor a
// message may appear.
TEST_F(PhoneNotifierTest, EveryChannelSwitchedOffSendsNothing) {
  settings.NtfyUrl = server.url() + QStringLiteral("/door");
  settings.HookUrl = server.url() + QStringLiteral("/hook");
  notifier.motionSnapshotSaved();
  EXPECT_EQ(server.requestCount(), 0);
  EXPECT_TRUE(ui.texts().isEmpty());
}

TEST_F(PhoneNotifierTest, EachChannelGetsThePictureByteForByteInItsOwnForm) {
  settings.Ntfy = true;
  settings.NtfyUrl = server.url() + QStringLiteral("/frontdoor");
  settings.NtfyToken = QStringLiteral("tk_ntfy");
  settings.Telegram = true;
  settings.TelegramApi = server.url() + QStringLiteral("/");  // a trailing slash is dropped
  settings.TelegramToken = QStringLiteral("123456:ABC-def");
  settings.TelegramChat = QStringLiteral("-1001234");
  settings.Hook = true;
  settings.HookUrl = server.url() + QStringLiteral("/api/webhook/door?x=1");
  settings.HookToken = QStringLiteral("hook-secret");
  notifier.motionSnapshotSaved();
  EXPECT_TRUE(ui.texts().isEmpty()) << messages().toStdString();
  // The checks below rely on this order: ntfy is request 1, Telegram request 2 and the hook
  // request 3.
  ASSERT_EQ(server.requestCount(), 3);

  // ntfy: the picture as the body of a PUT.
  EXPECT_EQ(server.request(1)[QStringLiteral("requestLine")].toString(),
            QStringLiteral("PUT /frontdoor HTTP/1.1"));
  EXPECT_EQ(server.header(1, QStringLiteral("Title")), QStringLiteral("Front door"));
  EXPECT_EQ(server.header(1, QStringLiteral("Filename")), kName);
  EXPECT_EQ(server.header(1, QStringLiteral("Tags")), QStringLiteral("camera"));
  EXPECT_EQ(server.header(1, QStringLiteral("Authorization")), QStringLiteral("Bearer tk_ntfy"));
  // Comparing against kPicture shows that no line end, NUL or high byte was changed on the way.
  EXPECT_EQ(server.body(1), kPicture);

  // Telegram: sendPhoto under the bot's token, a form of chat, caption, photo.
  EXPECT_EQ(server.request(2)[QStringLiteral("requestLine")].toString(),
            QStringLiteral("POST /bot123456:ABC-def/sendPhoto HTTP/1.1"));
  EXPECT_TRUE(server.header(2, QStringLiteral("Content-Type"))
                  .startsWith(QStringLiteral("multipart/form-data")));
  // Telegram carries its token in the path, so no Authorization header may be sent with it.
  EXPECT_EQ(server.header(2, QStringLiteral("Authorization")), QString());
  // Field order is checked by index: chat_id, then caption, then photo.
  EXPECT_EQ(field(2, 0)[QStringLiteral("name")].toString(), QStringLiteral("chat_id"));
  EXPECT_EQ(server.field(2, QStringLiteral("chat_id")), "-1001234");
  EXPECT_EQ(field(2, 1)[QStringLiteral("name")].toString(), QStringLiteral("caption"));
  // The caption is the subject, one space, then the clock's local time formatted with the pattern
  // "ddddd tt".
  EXPECT_EQ(
      QString::fromUtf8(server.field(2, QStringLiteral("caption"))),
      QStringLiteral("Front door ") + FormatDateTime(QStringLiteral("ddddd tt"), clock.localNow()));
  EXPECT_EQ(field(2, 2)[QStringLiteral("name")].toString(), QStringLiteral("photo"));
  EXPECT_EQ(field(2, 2)[QStringLiteral("filename")].toString(), kName);
  EXPECT_EQ(field(2, 2)[QStringLiteral("contentType")].toString(), QStringLiteral("image/jpeg"));
  EXPECT_EQ(server.field(2, QStringLiteral("photo")), kPicture);

  // The web hook: a form of event, time and file, with the bearer token.
  EXPECT_EQ(server.request(3)[QStringLiteral("requestLine")].toString(),
            QStringLiteral("POST /api/webhook/door?x=1 HTTP/1.1"));
  EXPECT_EQ(server.header(3, QStringLiteral("Authorization")),
            QStringLiteral("Bearer hook-secret"));
  EXPECT_EQ(server.field(3, QStringLiteral("event")), "motion");
  const QString time = QString::fromLatin1(server.field(3, QStringLiteral("time")));
  // The date and time must be those of the snapshot, while the offset only has to have the ±hh:mm
  // form because the machine's time zone varies.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^2026-03-05T14:30:12[+-]\\d\\d:\\d\\d$"))
                  .match(time)
                  .hasMatch())
      << time.toStdString();
  // The file is the third field, after event and time.
  EXPECT_EQ(field(3, 2)[QStringLiteral("filename")].toString(), kName);
  EXPECT_EQ(server.field(3, QStringLiteral("file")), kPicture);
}

TEST_F(PhoneNotifierTest, WithoutATokenNoAuthorizationIsSentAndATitleOutsideAsciiIsEncoded) {
  settings.Ntfy = true;
  settings.NtfyUrl = server.url() + QStringLiteral("/door");
  // The subject holds a non-ASCII letter plus a CR LF followed by a header-like line, which would
  // add a header if written raw.
  settings.EmailSubject = QStringLiteral("Haust\u00fcr\r\nX-Injected: 1");
  notifier.motionSnapshotSaved();
  ASSERT_EQ(server.requestCount(), 1);
  EXPECT_EQ(server.header(1, QStringLiteral("Authorization")), QString());
  // No header named X-Injected may appear, so the CR LF did not end the Title line.
  EXPECT_EQ(server.header(1, QStringLiteral("X-Injected")), QString());
  // CR and LF each become one space, giving two spaces. The whole title is then sent as a UTF-8
  // base64 encoded word in the MIME form "=?UTF-8?B?...?=".
  EXPECT_EQ(
      server.header(1, QStringLiteral("Title")),
      QStringLiteral("=?UTF-8?B?") +
          QString::fromLatin1(QStringLiteral("Haust\u00fcr  X-Injected: 1").toUtf8().toBase64()) +
          QStringLiteral("?="));
}

TEST_F(PhoneNotifierTest, EachChannelWaitsItsCooldownAndAFailureStartsNone) {
  TempDir failingStore;
  // This server answers every request with status 500, which the expected message quotes.
  test::HttpServer failing(failingStore.path(), 500);
  // The clock steps below show the unit is seconds: 60 means 60,000 ms.
  settings.NotifyCooldown = 60;
  settings.Ntfy = true;
  settings.NtfyUrl = server.url() + QStringLiteral("/door");
  settings.Hook = true;
  settings.HookUrl = failing.url() + QStringLiteral("/hook");
  notifier.motionSnapshotSaved();
  EXPECT_EQ(server.requestCount(), 1);
  EXPECT_EQ(failing.requestCount(), 1);
  EXPECT_EQ(ui.texts(),
            QStringList{QStringLiteral(
                "The snapshot could not be sent to the web hook. The server answered 500.")});
  // Only the success started a cooldown, so the failed hook stays free to try again.
  EXPECT_TRUE(notifier.coolingDown(PhoneChannel::kNtfy));
  EXPECT_FALSE(notifier.coolingDown(PhoneChannel::kHook));

  // At 59,999 ms, one millisecond short, ntfy is skipped while the hook is sent again.
  clock.advance(59'999);
  notifier.motionSnapshotSaved();
  EXPECT_EQ(server.requestCount(), 1) << "ntfy is still cooling down";
  EXPECT_EQ(failing.requestCount(), 2) << "the failed hook tries again";

  // At exactly 60,000 ms the cooldown is over, so an elapsed time equal to the cooldown counts as
  // ended.
  clock.advance(1);
  EXPECT_FALSE(notifier.coolingDown(PhoneChannel::kNtfy));
  notifier.motionSnapshotSaved();
  EXPECT_EQ(server.requestCount(), 2);

  // A cooldown of 0 lets every snapshot through.
  settings.NotifyCooldown = 0;
  // Even after a long gap, two snapshots in a row must both go out when the cooldown is 0.
  clock.advance(60'000);
  notifier.motionSnapshotSaved();
  notifier.motionSnapshotSaved();
  EXPECT_EQ(server.requestCount(), 4);
}

TEST_F(PhoneNotifierTest, ARefusedConnectionGivesTheChannelsMessageOnce) {
  settings.Telegram = true;
  // Nothing listens on port 1 of the loopback address, so the connection is refused at once.
  settings.TelegramApi = QStringLiteral("http://127.0.0.1:1");
  settings.TelegramToken = QStringLiteral("123:abc");
  settings.TelegramChat = QStringLiteral("42");
  // While the first message is open, the next snapshot fails the same way.
  ui.whileMessageShown = [this](const QString&) { notifier.motionSnapshotSaved(); };
  notifier.motionSnapshotSaved();
  EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("The snapshot could not be sent to Telegram.")});
  // The failure message must not contain the bot token.
  EXPECT_FALSE(messages().contains(QStringLiteral("123:abc")));
  EXPECT_FALSE(notifier.coolingDown(PhoneChannel::kTelegram));
}

TEST_F(PhoneNotifierTest, AStalledServerFailsAfterTheStallWhileTimersRunThenTheNextSnapshotTries) {
  // The silent server never answers, so the request waits until kTestStallTimeout.
  test::SilentServer stalled("", {});
  settings.Hook = true;
  settings.HookUrl = QStringLiteral("http://") + stalled.address() + QStringLiteral("/hook");
  // A 10 ms ticker counts how often the event loop runs. More than 10 ticks during the wait of
  // about a second shows the request does not block the loop.
  int ticks = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
  ticker.start(10);
  // The watchdog's callback shuts the client down, so a request that never ends cannot hold the
  // test forever.
  const test::Watchdog watchdog(20'000, [this] { client.shutDown(); });
  notifier.motionSnapshotSaved();
  EXPECT_GT(ticks, 10) << "timers run while the request waits";
  EXPECT_EQ(ui.texts(),
            QStringList{QStringLiteral("The snapshot could not be sent to the web hook.")});
  EXPECT_FALSE(notifier.coolingDown(PhoneChannel::kHook));

  // The failure set no cooldown, so the next snapshot reaches the working server, and the message
  // count stays at 1.
  settings.HookUrl = server.url() + QStringLiteral("/hook");
  notifier.motionSnapshotSaved();
  EXPECT_EQ(server.requestCount(), 1);
  EXPECT_EQ(ui.texts().size(), 1);
}

TEST_F(PhoneNotifierTest, ClosingEndsAWaitingRequestWithoutAMessage) {
  test::SilentServer stalled("", {});
  settings.Ntfy = true;
  settings.NtfyUrl = QStringLiteral("http://") + stalled.address() + QStringLiteral("/door");
  // The timer fires from the event loop, which keeps running while the request waits. Shutting
  // down then ends the request with no message and no cooldown.
  QTimer::singleShot(200, [this] { notifier.shutDown(); });
  notifier.motionSnapshotSaved();
  EXPECT_TRUE(ui.texts().isEmpty()) << messages().toStdString();
  EXPECT_FALSE(notifier.coolingDown(PhoneChannel::kNtfy));
}

// With a token set, a plain http address that is not this computer is refused before sending. Each
// channel gets one message that names the host and points to https, but never the token.
TEST_F(PhoneNotifierTest, ATokenIsNeverSentOverPlainHttpToAnotherComputer) {
  settings.Ntfy = true;
  settings.NtfyUrl = QStringLiteral("http://192.0.2.7/door");
  settings.NtfyToken = QStringLiteral("tk_secret");
  settings.Telegram = true;
  settings.TelegramApi = QStringLiteral("http://192.0.2.7");
  settings.TelegramToken = QStringLiteral("123:abc");
  settings.TelegramChat = QStringLiteral("42");
  notifier.motionSnapshotSaved();
  ASSERT_EQ(ui.texts().size(), 2);
  for (const QString& text : ui.texts()) {
    EXPECT_TRUE(text.contains(QStringLiteral("192.0.2.7"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("https://"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("tk_secret")) ||
                 text.contains(QStringLiteral("123:abc")));
  }
  EXPECT_FALSE(notifier.coolingDown(PhoneChannel::kNtfy));
  EXPECT_FALSE(notifier.coolingDown(PhoneChannel::kTelegram));
}

TEST_F(PhoneNotifierTest, AnHttpsServerWithAnUntrustedCertificateGetsNothing) {
  TempDir tlsStore;
  // The third argument makes this server use https with a certificate the client does not accept.
  test::HttpServer untrusted(tlsStore.path(), 200, true);
  settings.Hook = true;
  settings.HookUrl = QStringLiteral("https://") + untrusted.address() + QStringLiteral("/hook");
  settings.HookToken = QStringLiteral("hook-secret");
  notifier.motionSnapshotSaved();
  // Zero recorded requests means the handshake failed before anything, the token included, was
  // sent.
  EXPECT_EQ(untrusted.requestCount(), 0);
  EXPECT_EQ(ui.texts(),
            QStringList{QStringLiteral("The snapshot could not be sent to the web hook.")});
  EXPECT_FALSE(notifier.coolingDown(PhoneChannel::kHook));
}

// In debug mode each request is only shown, with every token replaced by <token>, and the 23 bytes
// of kPicture are given as a size. The cooldown still starts as if the request had been sent.
TEST_F(PhoneNotifierTest, DebugModeShowsEachRequestWithItsTokenHiddenAndStartsTheCooldown) {
  settings.DebugMode = true;
  settings.Ntfy = true;
  settings.NtfyUrl = server.url() + QStringLiteral("/door");
  settings.NtfyToken = QStringLiteral("tk_secret");
  settings.Telegram = true;
  settings.TelegramApi = server.url();
  settings.TelegramToken = QStringLiteral("123:abc");
  settings.TelegramChat = QStringLiteral("42");
  notifier.motionSnapshotSaved();
  EXPECT_EQ(server.requestCount(), 0);
  ASSERT_EQ(ui.texts().size(), 2);
  EXPECT_TRUE(ui.texts()[0].startsWith(QStringLiteral("Debug -> Sending to ntfy: PUT ") +
                                       server.url() + QStringLiteral("/door")));
  EXPECT_TRUE(ui.texts()[0].contains(QStringLiteral("Authorization: Bearer <token>")));
  EXPECT_TRUE(ui.texts()[0].contains(QStringLiteral("(23 bytes)")));
  EXPECT_TRUE(ui.texts()[1].contains(server.url() + QStringLiteral("/bot<token>/sendPhoto")));
  EXPECT_TRUE(ui.texts()[1].contains(kName));
  EXPECT_FALSE(messages().contains(QStringLiteral("tk_secret")) ||
               messages().contains(QStringLiteral("123:abc")));
  EXPECT_TRUE(notifier.coolingDown(PhoneChannel::kNtfy));
  EXPECT_TRUE(notifier.coolingDown(PhoneChannel::kTelegram));
}

TEST_F(PhoneNotifierTest, AMissingSettingIsNamedAndNothingIsSent) {
  struct Case {
    PhoneChannel channel;
    // Each case blanks one setting in a copy. A token of only a space counts as missing.
    void (*blank)(Settings&);
    QString message;
  };
  const Case cases[] = {
      {PhoneChannel::kNtfy, [](Settings& s) { s.NtfyUrl.clear(); },
       QStringLiteral("An ntfy topic address needs to be specified.")},
      {PhoneChannel::kTelegram, [](Settings& s) { s.TelegramToken = QStringLiteral(" "); },
       QStringLiteral("A Telegram bot token needs to be specified.")},
      {PhoneChannel::kTelegram, [](Settings& s) { s.TelegramChat.clear(); },
       QStringLiteral("A Telegram chat id needs to be specified.")},
      {PhoneChannel::kHook, [](Settings& s) { s.HookUrl.clear(); },
       QStringLiteral("A web hook address needs to be specified.")},
  };
  for (const Case& c : cases) {
    // The copy is filled with working values, then one is blanked and the copy is passed to test.
    // This shows test checks the values it is given rather than the fixture's settings.
    Settings values = settings;
    values.NtfyUrl = server.url() + QStringLiteral("/door");
    values.TelegramApi = server.url();
    values.TelegramToken = QStringLiteral("1:a");
    values.TelegramChat = QStringLiteral("42");
    values.HookUrl = server.url() + QStringLiteral("/hook");
    c.blank(values);
    // Clearing the shown messages lets each case be checked against its own message only.
    ui.messages.clear();
    notifier.test(c.channel, values);
    EXPECT_EQ(ui.texts(), QStringList{c.message});
  }
  // None of the four cases may reach the server.
  EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(PhoneNotifierTest, TheTestButtonSendsWithThePagesValuesEvenWhileCoolingDown) {
  settings.Hook = true;
  settings.HookUrl = server.url() + QStringLiteral("/hook");
  notifier.motionSnapshotSaved();
  ASSERT_TRUE(notifier.coolingDown(PhoneChannel::kHook));
  Settings page = settings;
  // The test button works on a channel that is switched off, during its cooldown, and with the
  // page's address instead of the saved one.
  page.Hook = false;  // not switched on yet
  page.HookUrl = server.url() + QStringLiteral("/other");
  notifier.test(PhoneChannel::kHook, page);
  ASSERT_EQ(server.requestCount(), 2);
  EXPECT_EQ(server.request(2)[QStringLiteral("path")].toString(), QStringLiteral("/other"));
  EXPECT_TRUE(ui.texts().isEmpty()) << messages().toStdString();

  // Without the snapshot file the test button sends nothing and says there is no snapshot.
  QFile::remove(settings.LastSnapshotPath);
  notifier.test(PhoneChannel::kHook, page);
  EXPECT_EQ(server.requestCount(), 2);
  ASSERT_EQ(ui.texts().size(), 1);
  EXPECT_TRUE(ui.texts()[0].startsWith(QStringLiteral("There is no snapshot to send")));
}

TEST(PhoneAddressTest, ATokenTravelsOverHttpsOrToThisComputerOnly) {
  struct Case {
    const char* url;
    bool token;
    bool allowed;
  };
  const Case cases[] = {
      {"https://ntfy.example.org/door", true, true},
      {"HTTPS://Ntfy.Example.org/door", true, true},
      {"http://ntfy.example.org/door", false, true},
      {"http://ntfy.example.org/door", true, false},
      {"http://192.168.1.20:8123/api/webhook/x", true, false},
      {"http://127.0.0.1:8080/door", true, true},
      {"http://[::1]:8080/door", true, true},
      {"http://[0:0:0:0:0:0:0:1]/door", true, true},
      {"http://localhost/door", true, false},
      {"http://127.0.0.1.example.org/door", true, false},
      {"ftp://ntfy.example.org/door", false, false},
      {"ntfy.example.org/door", false, false},
      {"https://", false, false},
      {"", false, false},
  };
  for (const Case& c : cases) {
    const auto refusal = AddressRefusal(QString::fromLatin1(c.url), c.token);
    EXPECT_EQ(!refusal.has_value(), c.allowed) << c.url << " token " << c.token;
  }
}

// The offset is written as ±hh:mm, so -(5*3600+1800) = -19800 s gives -05:30. UTC is written
// +00:00 rather than Z.
TEST(PhoneAddressTest, TheHooksTimeCarriesItsOffset) {
  const QDate day(2026, 3, 5);
  const QTime time(14, 30, 12);
  EXPECT_EQ(IsoTimeWithOffset(QDateTime(day, time, Qt::OffsetFromUTC, 3600)),
            QStringLiteral("2026-03-05T14:30:12+01:00"));
  EXPECT_EQ(IsoTimeWithOffset(QDateTime(day, time, Qt::OffsetFromUTC, -(5 * 3600 + 1800))),
            QStringLiteral("2026-03-05T14:30:12-05:30"));
  EXPECT_EQ(IsoTimeWithOffset(QDateTime(day, time, Qt::UTC)),
            QStringLiteral("2026-03-05T14:30:12+00:00"));
}

}  // namespace
}  // namespace vigilor

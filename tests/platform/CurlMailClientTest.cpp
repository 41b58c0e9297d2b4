/*
 * Sends mail with CurlMailClient to test servers and checks what was delivered. SmtpServer stores
 * each message under the store folder, both as a numbered .eml file and as a JSON record of
 * envelope, login, headers, body and attachments that the tests read back. SilentServer answers
 * only listed commands, so a send can stall at a chosen step, and a closed port refuses the
 * connection. message() gives every test the same base message with two recipients, a two-line
 * body, a fixed date and a login; tests change only the fields they examine. Results are judged by
 * TransferStatus, by the server's counts of messages and logins, and by the fingerprint that a
 * refused TLS session reports.
 */
#include "CurlMailClient.h"
#include "EventWait.h"
#include "QStringPrinter.h"
#include "TempDir.h"
#include "TestServers.h"

#include <QJsonArray>
#include <QTcpServer>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>

namespace vigilor {
namespace {

using test::SmtpServer;

const QString kUser = QStringLiteral("watcher");
const QString kPassword = QStringLiteral("s3cret pass");

// Every byte value, so a fault in the encoding shows.
QByteArray binaryPicture() {
  QByteArray bytes;
  for (int i = 0; i < 70'000; ++i) {
    // For example, i = 1 gives 7 and i = 256 gives (1792 + 1) & 0xff = 1; 70,000 bytes cover each
    // value many times over.
    bytes.append(static_cast<char>((i * 7 + i / 256) & 0xff));
  }
  return bytes;
}

// Strings of a JSON array; a value that is not an array gives an empty list.
QStringList texts(const QJsonValue& array) {
  QStringList result;
  for (const QJsonValue& value : array.toArray()) {
    result << value.toString();
  }
  return result;
}

struct MailClientTest : testing::Test {
  test::TempDir store;
  CurlMailClient client;

  MailMessage message(const QString& server) const {
    MailMessage m;
    m.server = server;
    m.from = QStringLiteral("camera@example.com");
    m.to = {QStringLiteral("first@example.com"), QStringLiteral("second@example.org")};
    m.subject = QStringLiteral("Motion at the door");
    // CRLF line ends and one line of 35 dashes, which the first test compares line by line.
    m.body = QStringLiteral(
        "Thu 05 Mar  14:30:12\r\n-----------------------------------\r\n"
        "Someone is there.\r\nSecond line.");
    // A local time; the Date header is compared only up to the zone that follows it.
    m.date = QDateTime(QDate(2026, 3, 5), QTime(14, 30, 12));
    m.login = true;
    m.user = kUser;
    m.password = kPassword;
    return m;
  }
};

TEST_F(MailClientTest, DeliversRecipientsBodyAndOneAttachmentThenASecondMessageWithout) {
  SmtpServer server(store.path(), kUser, kPassword);
  MailMessage first = message(server.address());
  first.attachmentName = QStringLiteral("door#05Mar06@143012.jpg");
  first.attachmentData = binaryPicture();
  const TransferResult sent = client.send(first);
  ASSERT_EQ(sent.status, TransferStatus::kDone) << sent.detail.toStdString();
  // Exactly one message, so message(1) is this send.
  ASSERT_EQ(server.messageCount(), 1);

  const QJsonObject one = server.message(1);
  EXPECT_EQ(
      texts(one[QStringLiteral("rcpt_tos")]),
      QStringList({QStringLiteral("first@example.com"), QStringLiteral("second@example.org")}));
  EXPECT_EQ(one[QStringLiteral("mail_from")].toString(), QStringLiteral("camera@example.com"));
  const QJsonObject auth = one[QStringLiteral("auth")].toObject();
  // message() sets login, so the client logged in, here with the LOGIN mechanism and the user
  // name.
  EXPECT_EQ(auth[QStringLiteral("mechanism")].toString(), QStringLiteral("LOGIN"));
  EXPECT_EQ(auth[QStringLiteral("login")].toString(), kUser);
  const QJsonObject headers = one[QStringLiteral("headers")].toObject();
  EXPECT_EQ(headers[QStringLiteral("Subject")].toString(), QStringLiteral("Motion at the door"));
  EXPECT_EQ(headers[QStringLiteral("From")].toString(), QStringLiteral("camera@example.com"));
  EXPECT_EQ(headers[QStringLiteral("To")].toString(),
            QStringLiteral("first@example.com, second@example.org"));
  EXPECT_TRUE(headers[QStringLiteral("Date")].toString().startsWith(
      QStringLiteral("Thu, 05 Mar 2026 14:30:12 ")));
  const QString messageId = headers[QStringLiteral("Message-ID")].toString();
  // Only the shape is checked, since the part before the domain varies; the second message below
  // must get a different one.
  EXPECT_TRUE(messageId.startsWith(QLatin1Char('<')) &&
              messageId.endsWith(QStringLiteral("@example.com>")))
      << messageId.toStdString();
  QString body = one[QStringLiteral("body")].toString();
  // CRLF becomes LF so that split yields the body's lines; only the first four are compared.
  body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  EXPECT_EQ(body.split(QLatin1Char('\n')).mid(0, 4),
            QStringList({QStringLiteral("Thu 05 Mar  14:30:12"), QString(35, QLatin1Char('-')),
                         QStringLiteral("Someone is there."), QStringLiteral("Second line.")}));
  const QJsonArray attachments = one[QStringLiteral("attachments")].toArray();
  ASSERT_EQ(attachments.size(), 1);
  const QJsonObject picture = attachments[0].toObject();
  EXPECT_EQ(picture[QStringLiteral("name")].toString(), QStringLiteral("door#05Mar06@143012.jpg"));
  EXPECT_EQ(picture[QStringLiteral("type")].toString(), QStringLiteral("image/jpeg"));
  EXPECT_EQ(picture[QStringLiteral("encoding")].toString(), QStringLiteral("base64"));
  // Once decoded by the server, the attachment equals the original bytes, every value included.
  EXPECT_EQ(server.attachment(1, 0), binaryPicture());

  MailMessage second = message(server.address());
  second.to = {QStringLiteral("third@example.net")};
  ASSERT_EQ(client.send(second).status, TransferStatus::kDone);
  ASSERT_EQ(server.messageCount(), 2);
  const QJsonObject two = server.message(2);
  EXPECT_EQ(texts(two[QStringLiteral("rcpt_tos")]),
            QStringList{QStringLiteral("third@example.net")});
  // message() sets no attachment, so the second message has none.
  EXPECT_TRUE(two[QStringLiteral("attachments")].toArray().isEmpty());
  EXPECT_NE(two[QStringLiteral("headers")].toObject()[QStringLiteral("Message-ID")].toString(),
            messageId);
}

TEST_F(MailClientTest, HeaderTextCannotAddHeadersAndNonAsciiSubjectsArrive) {
  SmtpServer server(store.path(), kUser, kPassword);
  MailMessage m = message(server.address());
  // A CR LF followed by a header line inside the subject, along with non-ASCII letters.
  m.subject = QStringLiteral("Bewegung vor der T\u00fcr \u2014 Kamera 1\r\nBcc: evil@example.com");
  ASSERT_EQ(client.send(m).status, TransferStatus::kDone);
  const QJsonObject headers = server.message(1)[QStringLiteral("headers")].toObject();
  EXPECT_FALSE(headers.contains(QStringLiteral("Bcc")));
  // CR and LF each became a space, hence two spaces before Bcc, and the text stayed within one
  // Subject.
  EXPECT_EQ(headers[QStringLiteral("Subject")].toString(),
            QStringLiteral("Bewegung vor der T\u00fcr \u2014 Kamera 1  Bcc: evil@example.com"));
}

// A name that is not plain ASCII arrives whole, decoded by the reader from
// RFC 2231, also when it is long enough to be cut into continuations; the
// message itself stays 7-bit, its lines within the limit of mail.
TEST_F(MailClientTest, NonAsciiAttachmentNamesArriveDecoded) {
  SmtpServer server(store.path(), kUser, kPassword);
  // A space and '#'; quotes and a backslash; and a name of more than 40 characters with a
  // character outside the BMP and a literal %20 that must not be decoded.
  const QString names[] = {
      QStringLiteral("caf\u00e9 #1.jpg"),
      QStringLiteral("say \"hi\" \\ \u00fc.jpg"),
      QString(40, QChar(0x00e9)) + QStringLiteral(" \U0001F6AA door%20.jpg"),
  };
  int n = 0;
  for (const QString& name : names) {
    SCOPED_TRACE(name.toStdString());
    MailMessage m = message(server.address());
    m.attachmentName = name;
    m.attachmentData = QByteArray("\xff\xd8 picture");
    ASSERT_EQ(client.send(m).status, TransferStatus::kDone);
    ASSERT_EQ(server.messageCount(), ++n);
    const QJsonArray attachments = server.message(n)[QStringLiteral("attachments")].toArray();
    ASSERT_EQ(attachments.size(), 1);
    EXPECT_EQ(attachments[0].toObject()[QStringLiteral("name")].toString(), name);
    EXPECT_EQ(server.attachment(n, 0), QByteArray("\xff\xd8 picture"));

    // The server's raw copy of message n, read to check the form on the wire rather than the
    // decoded fields.
    const QByteArray raw = test::TempDir::readBytes(store.path(QStringLiteral("%1.eml").arg(n)));
    for (const QByteArray& line : raw.split('\n')) {
      // 998 characters is the line limit of RFC 5322.
      EXPECT_LE(line.size(), 998) << line.toStdString();
      for (const char byte : line) {
        ASSERT_LT(static_cast<unsigned char>(byte), 0x80) << line.toStdString();
      }
    }
  }
  // The plain filename parameter replaces é by '_'.
  EXPECT_TRUE(test::TempDir::readBytes(store.path(QStringLiteral("1.eml")))
                  .contains("filename=\"caf_ #1.jpg\""))
      << "an ASCII stand-in for readers without RFC 2231";
}

TEST_F(MailClientTest, FailuresAreReportedAndNothingIsDelivered) {
  SmtpServer server(store.path(), kUser, kPassword);
  MailMessage wrongPassword = message(server.address());
  wrongPassword.password = QStringLiteral("guess");
  EXPECT_EQ(client.send(wrongPassword).status, TransferStatus::kFailed);
  // One login attempt only: the wrong password is not retried.
  EXPECT_EQ(server.authAttempts(), 1);

  QTcpServer closed;
  // Port 0 lets the system pick a free port; closing it right after leaves an address that refuses
  // connections.
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
  const QString refusedAddress = QStringLiteral("127.0.0.1:%1").arg(closed.serverPort());
  closed.close();
  EXPECT_EQ(client.send(message(refusedAddress)).status, TransferStatus::kFailed);
  // An empty server address fails as well.
  EXPECT_EQ(client.send(message(QString())).status, TransferStatus::kFailed);

  // Accepts the connection but never greets.
  test::SilentServer mute("", {});
  MailMessage unanswered = message(mute.address());
  unanswered.connectTimeoutMs = 300;  // the program's 5 s, shortened for the test
  EXPECT_EQ(client.send(unanswered).status, TransferStatus::kFailed);

  test::TempDir dropStore;
  SmtpServer dropping(dropStore.path(), kUser, kPassword, SmtpServer::Mode::kDropData);
  EXPECT_EQ(client.send(message(dropping.address())).status, TransferStatus::kFailed);
  // Neither the first server nor the kDropData one stored anything from these failed sends.
  EXPECT_EQ(server.messageCount(), 0);
  EXPECT_EQ(dropping.messageCount(), 0);
}

// The program's 30 s, shortened so that no test waits for it.
constexpr std::chrono::seconds kTestStallTimeout{1};
constexpr int kWatchdogMs = 20'000;

TEST_F(MailClientTest, AServerThatStopsAnsweringOrTakingDataEndsTheSendAsAFailure) {
  // Enough replies for the client to send the whole message; nothing answers the final dot.
  const QMap<QByteArray, QByteArray> wholeDialogue = {
      {"EHLO", "250 ok"}, {"MAIL", "250 ok"}, {"RCPT", "250 ok"}, {"DATA", "354 go on"}};
  const struct {
    const char* name;
    QByteArray greeting;
    QMap<QByteArray, QByteArray> replies;
    QByteArray stopReadingAfter;
    // 300 ms where the connect limit still covers the wait, 60 s elsewhere.
    int connectTimeoutMs;
    QByteArray lastReceived;  // the server saw everything up to this line
  } cases[] = {
      {"greets, then no reply to EHLO", "220 ready", {}, {}, 300, "EHLO"},
      // Past the connection, only the stall time-out can end these.
      {"no reply to MAIL", "220 ready", {{"EHLO", "250 ok"}}, {}, 60'000, "MAIL"},
      {"no reply to the end of the message", "220 ready", wholeDialogue, {}, 60'000, "."},
      {"stops taking the message data", "220 ready", wholeDialogue, "DATA", 60'000, "DATA"},
  };
  // One large message, copied per case; its server is set in the loop.
  MailMessage big = message(QString());
  big.attachmentName = QStringLiteral("big.jpg");
  // More than the connection's buffers on both sides can hold.
  big.attachmentData = QByteArray(24 * 1024 * 1024, 'x');
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::SilentServer stalled(c.greeting, c.replies);
    stalled.stopReadingAfter(c.stopReadingAfter);
    CurlMailClient shortStall(kTestStallTimeout);
    // The big message only where the server stops reading, so that the data fills the buffers; the
    // small one otherwise.
    MailMessage m = c.stopReadingAfter.isEmpty() ? message(QString()) : big;
    m.server = stalled.address();
    m.connectTimeoutMs = c.connectTimeoutMs;
    const test::Watchdog watchdog(kWatchdogMs, [&] { shortStall.shutDown(); });
    const TransferResult result = shortStall.send(m);
    EXPECT_EQ(result.status, TransferStatus::kFailed) << result.detail.toStdString();
    QList<QByteArray> received = stalled.received();
    received.removeAll("QUIT");  // sent on the way out by the library, not waited for
    ASSERT_FALSE(received.isEmpty());
    // startsWith, because lines carry arguments after the command word; the lone "." is the line
    // that ends the message data.
    EXPECT_TRUE(received.constLast().startsWith(c.lastReceived))
        << received.constLast().left(80).toStdString();
  }
}

TEST_F(MailClientTest, AServerOfferingTlsNeverGetsThePasswordInTheClear) {
  SmtpServer server(store.path(), kUser, kPassword, SmtpServer::Mode::kStartTls);
  // The certificate is not trusted, so TLS fails; the client must not go on
  // without it.
  EXPECT_EQ(client.send(message(server.address())).status, TransferStatus::kFailed);
  // No login reached the server, in the clear or otherwise.
  EXPECT_EQ(server.authAttempts(), 0);
  EXPECT_EQ(server.messageCount(), 0);
}

// The server's own certificate: refused and named by the fingerprint that
// openssl prints; pinned, the mail arrives; another certificate is refused.
TEST_F(MailClientTest, AnUntrustedCertificateIsNamedAndOnlyThePinnedOneIsTaken) {
  SmtpServer server(store.path(), kUser, kPassword, SmtpServer::Mode::kStartTls);
  const QString sha256 = test::certificateFileSha256(store.path(QStringLiteral("cert.pem")));
  // 95 characters: 32 bytes as 64 hex digits with 31 colons between them.
  ASSERT_EQ(sha256.size(), 95);
  MailMessage m = message(server.address());
  TransferResult result = client.send(m);
  EXPECT_EQ(result.status, TransferStatus::kFailed);
  EXPECT_EQ(result.untrustedCertificate, sha256);
  EXPECT_EQ(server.authAttempts(), 0);

  // Lower case is accepted as a pin; the colons stay.
  m.pinnedCertificate = sha256.toLower();
  result = client.send(m);
  ASSERT_EQ(result.status, TransferStatus::kDone) << result.detail.toStdString();
  ASSERT_EQ(server.messageCount(), 1);
  EXPECT_EQ(server.message(1)[QStringLiteral("auth")][QStringLiteral("login")], kUser)
      << "logged in over TLS";

  test::TempDir otherStore;
  // A second server with its own store, and so its own cert.pem, stands for a renewed certificate.
  SmtpServer renewed(otherStore.path(), kUser, kPassword, SmtpServer::Mode::kStartTls);
  m.server = renewed.address();
  result = client.send(m);
  EXPECT_EQ(result.status, TransferStatus::kFailed);
  // The refusal names the new certificate, not the pinned one.
  EXPECT_EQ(result.untrustedCertificate,
            test::certificateFileSha256(otherStore.path(QStringLiteral("cert.pem"))));
  EXPECT_EQ(renewed.authAttempts(), 0);
  EXPECT_EQ(renewed.messageCount(), 0);
}

TEST_F(MailClientTest, AStalledServerKeepsTimersRunningAndShutDownEndsTheWait) {
  test::SilentServer stalled(
      "220 ready",
      {{"EHLO", "250 ok"}, {"MAIL", "250 ok"}, {"RCPT", "250 ok"}, {"DATA", "354 go on"}});
  int ticks = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
  ticker.start(10);
  // Status of a second send started while the first still waits.
  std::optional<TransferStatus> nested;
  QTimer::singleShot(300, [&] {
    // Runs on a timer inside the first send's wait; the client answers kBusy instead of starting a
    // second session.
    nested = client.send(message(stalled.address())).status;  // asked again meanwhile
    EXPECT_TRUE(client.busy());
    // Ends the first send, which then returns kCancelled.
    client.shutDown();
  });
  // Cancelled, not failed at the stall limit: the closing program did not
  // wait for the server. How long it takes is measured by
  // bench/ShutdownBench.cpp.
  const TransferResult result = client.send(message(stalled.address()));
  EXPECT_EQ(result.status, TransferStatus::kCancelled);
  EXPECT_GT(ticks, 10) << "timers run while the send waits";
  EXPECT_EQ(nested, TransferStatus::kBusy);
  // Once the cancelled send has returned, the client is no longer busy.
  EXPECT_FALSE(client.busy());
  EXPECT_TRUE(stalled.received().contains(".")) << "the whole message was sent before the stall";
  // After shutDown, a new send is cancelled too.
  EXPECT_EQ(client.send(message(stalled.address())).status, TransferStatus::kCancelled);
}

}  // namespace
}  // namespace vigilor

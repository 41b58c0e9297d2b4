/*
 * Uploads files with CurlFtpClient to three kinds of test server and checks what arrives. The
 * servers are an in-process FtpServer rooted in a temporary folder, the system's vsftpd when one
 * can be run, and SilentServer, which answers only the commands it is given and so can stall or
 * break the dialogue at a chosen step. The fixture keeps the server's root, a folder for local
 * pictures, one client and the events that its onConnected and onDisconnected callbacks record.
 * Each test builds an FtpUpload through upload(), which first writes the bytes to a local file. It
 * then checks the TransferStatus, the bytes on the server and the commands the server received.
 */
#include "CurlFtpClient.h"
#include "EventWait.h"
#include "QStringPrinter.h"
#include "TempDir.h"
#include "TestServers.h"

#include <QDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

namespace vigilor {
namespace {

using test::TempDir;

// The password holds a space and '#', and the name holds '#', '@' and a space, all of which mean
// something in a URL, so these tests show that credentials and names reach the server unchanged.
const QString kUser = QStringLiteral("camera");
const QString kPassword = QStringLiteral("pa ss#word");
const QString kDatedName = QStringLiteral("door#05Mar06@143012 b.jpg");

struct FtpClientTest : testing::Test {
  TempDir root;
  TempDir local;
  CurlFtpClient client;
  // Filled by the callbacks set in SetUp, in the order the client calls them; tests compare it
  // with the whole expected sequence and clear it between uploads.
  QStringList events;

  void SetUp() override {
    client.onConnected = [this] { events << QStringLiteral("connected"); };
    client.onDisconnected = [this] { events << QStringLiteral("disconnected"); };
  }
  // Always writes to the same cam12.jpg, so each call replaces the bytes behind any earlier
  // request that points to this path.
  QString localFile(const QByteArray& bytes) const {
    const QString path = local.path(QStringLiteral("cam12.jpg"));
    TempDir::writeBytes(path, bytes);
    return path;
  }
  // Fields in order: server, user, password, local file and remote path; tests then change single
  // fields to make one thing wrong.
  FtpUpload upload(const QString& server, const QString& remotePath,
                   const QByteArray& bytes = "picture bytes\r\n\x00\xff") const {
    return {server, kUser, kPassword, localFile(bytes), remotePath};
  }
};

TEST_F(FtpClientTest, StoresTheExactNameInTheLoginFolderAndInAnAbsoluteFolder) {
  test::FtpServer server(root.path(), kUser, kPassword);
  const char raw[] = "\xff\xd8 binary\r\n\x00 stays binary\n";
  // sizeof raw - 1 drops just the terminating NUL; a QByteArray built from the plain pointer would
  // stop at the embedded NUL and lose the rest.
  const QByteArray bytes(raw, sizeof raw - 1);
  TransferResult result = client.upload(upload(server.address(), kDatedName, bytes));
  ASSERT_EQ(result.status, TransferStatus::kDone) << result.detail.toStdString();
  // A relative remote path lands in the login folder, which this server keeps as login/ under its
  // root.
  EXPECT_EQ(TempDir::readBytes(root.path(QStringLiteral("login/")) + kDatedName), bytes);
  EXPECT_EQ(events, QStringList({QStringLiteral("connected"), QStringLiteral("disconnected")}));

  ASSERT_TRUE(QDir(root.path()).mkdir(QStringLiteral("pub")));
  result = client.upload(upload(server.address(), QStringLiteral("/pub/") + kDatedName, bytes));
  ASSERT_EQ(result.status, TransferStatus::kDone) << result.detail.toStdString();
  EXPECT_EQ(TempDir::readBytes(root.path(QStringLiteral("pub/")) + kDatedName), bytes);
  // An absolute path is taken from the server root, not appended to the login folder.
  EXPECT_FALSE(QFile::exists(root.path(QStringLiteral("login/pub/")) + kDatedName));

  // The same name again replaces the file.
  ASSERT_EQ(
      client.upload(upload(server.address(), QStringLiteral("/pub/") + kDatedName, "new")).status,
      TransferStatus::kDone);
  EXPECT_EQ(TempDir::readBytes(root.path(QStringLiteral("pub/")) + kDatedName), "new");
  // All three uploads opened their data connection with EPRT, the active mode, and none fell back
  // to passive.
  EXPECT_EQ(server.dataConnectionCommands(), QStringList(3, QStringLiteral("EPRT")))
      << "active data connections";
}

TEST_F(FtpClientTest, FailuresAreReported) {
  test::FtpServer server(root.path(), kUser, kPassword);
  FtpUpload wrongPassword = upload(server.address(), QStringLiteral("cam.jpg"));
  wrongPassword.password = QStringLiteral("guess");
  EXPECT_EQ(client.upload(wrongPassword).status, TransferStatus::kFailed);
  // The wrong password is sent once and not tried again.
  EXPECT_EQ(server.passwordsReceived(), 1);
  // A refused login still counts as a connection, so both events arrive.
  EXPECT_EQ(events, QStringList({QStringLiteral("connected"), QStringLiteral("disconnected")}));
  events.clear();

  EXPECT_EQ(client.upload(upload(server.address(), QStringLiteral("/missing/cam.jpg"))).status,
            TransferStatus::kFailed);
  // The client does not create a missing remote folder.
  EXPECT_FALSE(QFile::exists(root.path(QStringLiteral("missing"))));

  FtpUpload vanished = upload(server.address(), QStringLiteral("cam.jpg"));
  vanished.localPath = local.path(QStringLiteral("gone.jpg"));
  events.clear();
  EXPECT_EQ(client.upload(vanished).status, TransferStatus::kFailed);
  FtpUpload noUser = upload(server.address(), QStringLiteral("cam.jpg"));
  noUser.user.clear();
  EXPECT_EQ(client.upload(noUser).status, TransferStatus::kFailed);
  EXPECT_EQ(client.upload(upload(QString(), QStringLiteral("cam.jpg"))).status,
            TransferStatus::kFailed);
  // The three cases since the clear (a missing local file, an empty user and an empty server) fail
  // before any connection is made.
  EXPECT_TRUE(events.isEmpty()) << "nothing was connected";
  EXPECT_FALSE(QFile::exists(root.path(QStringLiteral("login/cam.jpg"))));
}

TEST_F(FtpClientTest, AServerOfferingTlsNeverGetsThePasswordInTheClear) {
  test::FtpServer server(root.path(), kUser, kPassword, /*tls=*/true);
  // The certificate is not trusted, so TLS fails; the client must not go on
  // without it.
  EXPECT_EQ(client.upload(upload(server.address(), QStringLiteral("cam.jpg"))).status,
            TransferStatus::kFailed);
  // Zero passwords: the failed TLS handshake ends the session before PASS could be sent in the
  // clear.
  EXPECT_EQ(server.passwordsReceived(), 0);
  EXPECT_FALSE(QFile::exists(root.path(QStringLiteral("login/cam.jpg"))));
}

// Debian's vsftpd, with active and passive both allowed: plain FTP goes
// active; under TLS the data goes passive, where this libcurl's TLS data
// connection works (in active mode the server kept an empty file). The TLS
// server's self-signed certificate is trusted by its pinned fingerprint.
TEST_F(FtpClientTest, VsftpdReceivesTheExactBytesActiveInPlainAndPassiveUnderTls) {
  // Without a runnable vsftpd, the reason is reported and the test is skipped rather than failed.
  if (const QString reason = test::VsftpdServer::unavailableReason(); !reason.isEmpty()) {
    GTEST_SKIP() << reason.toStdString();
  }
  QByteArray bytes;
  // 300,000 varied bytes. For example, i = 1000 gives (31000 + 1) & 0xff = 25. The slow i / 977
  // term shifts the pattern, so a lost or repeated block changes the content.
  for (int i = 0; i < 300'000; ++i) {
    bytes.append(static_cast<char>((i * 31 + i / 977) & 0xff));
  }
  const struct {
    const char* name;
    bool tls;
    const char* dataCommand;
  } cases[] = {{"plain", false, "EPRT"}, {"TLS", true, "EPSV"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::VsftpdServer server(c.tls);
    // Relative to the anonymous login's folder; server.uploaded() maps the name to where this
    // server stores it.
    FtpUpload request = upload(server.address(), QStringLiteral("incoming/") + kDatedName, bytes);
    request.user = QStringLiteral("anonymous");
    if (c.tls) {
      // Lower case without colons is taken as well.
      request.pinnedCertificate = server.certificateSha256().remove(QLatin1Char(':')).toLower();
    }
    for (int round = 0; round < 2; ++round) {  // the second starts in the mode learnt
      events.clear();
      const TransferResult result = client.upload(request);
      ASSERT_EQ(result.status, TransferStatus::kDone) << result.detail.toStdString();
      EXPECT_EQ(TempDir::readBytes(server.uploaded(kDatedName)), bytes);
      EXPECT_EQ(events, QStringList({QStringLiteral("connected"), QStringLiteral("disconnected")}));
    }
    // Exactly two commands in all, both the expected data command: one per round, with no attempt
    // in the other mode and no DELE of a partial file.
    const QStringList commands = server.dataAndDeleteCommands();
    EXPECT_EQ(commands.count(QString::fromLatin1(c.dataCommand)), 2)
        << commands.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(commands.size(), 2) << commands.join(QLatin1Char(' ')).toStdString();
  }
}

// A certificate that no authority vouches for is refused and named by its
// fingerprint; pinned, it is taken; a new certificate on the same server is
// refused again.
TEST_F(FtpClientTest, AnUntrustedCertificateIsNamedAndOnlyThePinnedOneIsTaken) {
  if (const QString reason = test::VsftpdServer::unavailableReason(); !reason.isEmpty()) {
    GTEST_SKIP() << reason.toStdString();
  }
  test::VsftpdServer server(/*tls=*/true);
  FtpUpload request = upload(server.address(), QStringLiteral("incoming/cam.jpg"), "picture");
  request.user = QStringLiteral("anonymous");
  TransferResult result = client.upload(request);
  EXPECT_EQ(result.status, TransferStatus::kFailed);
  // The refusal names the certificate in the same form that certificateSha256 returns, ready to be
  // pinned.
  EXPECT_EQ(result.untrustedCertificate, server.certificateSha256());
  EXPECT_FALSE(QFile::exists(server.uploaded(QStringLiteral("cam.jpg"))));

  request.pinnedCertificate = result.untrustedCertificate;
  result = client.upload(request);
  ASSERT_EQ(result.status, TransferStatus::kDone) << result.detail.toStdString();
  // Once pinned, a successful result names no certificate.
  EXPECT_TRUE(result.untrustedCertificate.isEmpty());
  EXPECT_EQ(TempDir::readBytes(server.uploaded(QStringLiteral("cam.jpg"))), "picture");

  const QString pinned = request.pinnedCertificate;
  ASSERT_TRUE(server.replaceCertificate());
  ASSERT_NE(server.certificateSha256(), pinned);
  // Overwrites cam12.jpg, the same local path as before, with new bytes.
  request.localPath = localFile("newer picture");
  result = client.upload(request);
  EXPECT_EQ(result.status, TransferStatus::kFailed);
  EXPECT_EQ(result.untrustedCertificate, server.certificateSha256());
  EXPECT_EQ(TempDir::readBytes(server.uploaded(QStringLiteral("cam.jpg"))), "picture")
      << "nothing of the refused upload reached the file";

  request.pinnedCertificate = QStringLiteral("not a fingerprint");
  EXPECT_EQ(client.upload(request).untrustedCertificate, server.certificateSha256())
      << "a pin that is no fingerprint trusts nothing";
}

// A STOR the server began but that failed leaves a file of ours there
// (empty, or cut): it is deleted again. A STOR the server refused names a
// file that is not ours: nothing is deleted.
TEST_F(FtpClientTest, AFailedStoreDeletesWhatTheServerBeganAndNothingElse) {
  // Replies keyed by command word; SilentServer answers each listed command with its line. AUTH is
  // refused, so the session stays plain.
  const QMap<QByteArray, QByteArray> replies = {
      {"AUTH", "502 no TLS here"}, {"USER", "331 password please"},
      {"PASS", "230 logged in"},   {"PWD", "257 \"/\" is the current folder"},
      {"CWD", "250 ok"},           {"EPRT", "200 ok"},
      {"TYPE", "200 ok"},          {"DELE", "250 deleted"},
      {"QUIT", "221 bye"}};
  const struct {
    const char* name;
    QByteArray storeReply;
    bool deleted;
  } cases[] = {{"lost on the way", "150 go on", true}, {"refused", "553 not allowed", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QMap<QByteArray, QByteArray> withStore = replies;
    withStore.insert("STOR", c.storeReply);
    test::SilentServer server("220 ready", withStore);
    // The server connects back for the active data connection and reads the bytes, then its 426
    // reports the transfer as broken.
    server.connectBackForData(test::SilentServer::Data::kRead);
    server.replyOnData("426 Failure reading network stream.");
    const TransferResult result =
        client.upload(upload(server.address(), QStringLiteral("/pub/") + kDatedName));
    EXPECT_EQ(result.status, TransferStatus::kFailed) << result.detail.toStdString();
    const QList<QByteArray> received = server.received();
    // Expected only in the 150 case, and then for the exact absolute path that STOR named.
    EXPECT_EQ(received.contains("DELE /pub/" + kDatedName.toUtf8()), c.deleted)
        << QByteArrayList(received).join(" | ").toStdString();
  }
}

TEST_F(FtpClientTest, AStalledServerKeepsTimersRunningAndShutDownEndsTheWait) {
  // Answers USER and PASS and nothing after, so the upload has no end of its own until shutDown.
  test::SilentServer stalled("220 ready",
                             {{"USER", "331 password please"}, {"PASS", "230 logged in"}});
  int ticks = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
  // Ticks every 10 ms during the 300 ms before shutDown give about 30 ticks if the event loop
  // keeps running; more than 10 shows that the upload did not block it.
  ticker.start(10);
  QTimer::singleShot(300, [&] { client.shutDown(); });
  // Cancelled, not failed at the stall limit: shutDown ended the wait. How
  // long that takes is measured by bench/ShutdownBench.cpp.
  EXPECT_EQ(client.upload(upload(stalled.address(), QStringLiteral("cam.jpg"))).status,
            TransferStatus::kCancelled);
  EXPECT_GT(ticks, 10);
  // Connected fired, since the login succeeded before the stall.
  EXPECT_TRUE(events.contains(QStringLiteral("connected")));
}

// The program's 30 s, shortened so that no test waits for it.
constexpr std::chrono::seconds kTestStallTimeout{1};
// A bound far above the 1 s stall limit; the watchdog built with it calls shutDown, so a case that
// the stall limit does not end cannot hang the run.
constexpr int kWatchdogMs = 20'000;

TEST_F(FtpClientTest, AServerThatStopsAnsweringOrTakingDataEndsTheUploadAsAFailure) {
  using Data = test::SilentServer::Data;
  const QMap<QByteArray, QByteArray> login = {
      {"AUTH", "502 no TLS here"}, {"USER", "331 password please"}, {"PASS", "230 logged in"}};
  QMap<QByteArray, QByteArray> upToStore = login;
  // Replies up to STOR's 150, so the client reaches the data transfer.
  upToStore.insert({{"PWD", "257 \"/\" is the current folder"},
                    {"EPRT", "200 ok"},
                    {"TYPE", "200 ok"},
                    {"STOR", "150 go on"}});
  const struct {
    const char* name;
    QByteArray greeting;
    QMap<QByteArray, QByteArray> replies;
    std::optional<Data> dataConnection;
    // 300 ms where the connect limit should end the wait, 60 s where it must not, which leaves the
    // 1 s stall limit to do so.
    int connectTimeoutMs;
    QByteArray lastReceived;  // the server saw everything up to this line
  } cases[] = {
      {"never greets", "", {}, {}, 300, {}},
      {"greets, then no reply to the login", "220 ready", {{"AUTH", "502 no"}}, {}, 300, "USER"},
      // Past the login, only the stall time-out can end these.
      {"no reply after the login", "220 ready", login, {}, 60'000, "PWD"},
      {"never connects for the data", "220 ready", upToStore, {}, 60'000, "STOR"},
      {"stops taking the data", "220 ready", upToStore, Data::kLeaveUnread, 60'000, "STOR"},
      {"never confirms the data", "220 ready", upToStore, Data::kRead, 60'000, "STOR"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::SilentServer stalled(c.greeting, c.replies);
    if (c.dataConnection) {
      stalled.connectBackForData(*c.dataConnection);
    }
    // Each case gets its own client with the 1 s stall limit.
    CurlFtpClient shortStall(kTestStallTimeout);
    // More than the connection's buffers on both sides can hold.
    FtpUpload u = upload(stalled.address(), QStringLiteral("cam.jpg"),
                         QByteArray(c.dataConnection ? 24 * 1024 * 1024 : 100, 'x'));
    u.connectTimeoutMs = c.connectTimeoutMs;
    const test::Watchdog watchdog(kWatchdogMs, [&] { shortStall.shutDown(); });
    const TransferResult result = shortStall.upload(u);
    EXPECT_EQ(result.status, TransferStatus::kFailed) << result.detail.toStdString();
    QList<QByteArray> received = stalled.received();
    received.removeAll("QUIT");  // sent on the way out by the library, not waited for
    // Command word of the last line received. For a server that never greets, nothing arrives:
    // value(-1) gives an empty array, split gives one empty part, and that matches the empty
    // lastReceived.
    EXPECT_EQ(received.value(received.size() - 1).split(' ').value(0), c.lastReceived);
  }
}

}  // namespace
}  // namespace vigilor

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

const QString kUser = QStringLiteral("camera");
const QString kPassword = QStringLiteral("pa ss#word");
const QString kDatedName = QStringLiteral("door#05Mar06@143012 b.jpg");

struct FtpClientTest : testing::Test {
  TempDir root;
  TempDir local;
  CurlFtpClient client;
  QStringList events;

  void SetUp() override {
    client.onConnected = [this] { events << QStringLiteral("connected"); };
    client.onDisconnected = [this] { events << QStringLiteral("disconnected"); };
  }
  QString localFile(const QByteArray& bytes) const {
    const QString path = local.path(QStringLiteral("cam12.jpg"));
    TempDir::writeBytes(path, bytes);
    return path;
  }
  FtpUpload upload(const QString& server, const QString& remotePath,
                   const QByteArray& bytes = "picture bytes\r\n\x00\xff") const {
    return {server, kUser, kPassword, localFile(bytes), remotePath};
  }
};

TEST_F(FtpClientTest, StoresTheExactNameInTheLoginFolderAndInAnAbsoluteFolder) {
  test::FtpServer server(root.path(), kUser, kPassword);
  const char raw[] = "\xff\xd8 binary\r\n\x00 stays binary\n";
  const QByteArray bytes(raw, sizeof raw - 1);
  TransferResult result = client.upload(upload(server.address(), kDatedName, bytes));
  ASSERT_EQ(result.status, TransferStatus::kDone) << result.detail.toStdString();
  EXPECT_EQ(TempDir::readBytes(root.path(QStringLiteral("login/")) + kDatedName), bytes);
  EXPECT_EQ(events, QStringList({QStringLiteral("connected"), QStringLiteral("disconnected")}));

  ASSERT_TRUE(QDir(root.path()).mkdir(QStringLiteral("pub")));
  result = client.upload(upload(server.address(), QStringLiteral("/pub/") + kDatedName, bytes));
  ASSERT_EQ(result.status, TransferStatus::kDone) << result.detail.toStdString();
  EXPECT_EQ(TempDir::readBytes(root.path(QStringLiteral("pub/")) + kDatedName), bytes);
  EXPECT_FALSE(QFile::exists(root.path(QStringLiteral("login/pub/")) + kDatedName));

  // The same name again replaces the file.
  ASSERT_EQ(
      client.upload(upload(server.address(), QStringLiteral("/pub/") + kDatedName, "new")).status,
      TransferStatus::kDone);
  EXPECT_EQ(TempDir::readBytes(root.path(QStringLiteral("pub/")) + kDatedName), "new");
  EXPECT_EQ(server.dataConnectionCommands(), QStringList(3, QStringLiteral("EPRT")))
      << "active data connections";
}

TEST_F(FtpClientTest, FailuresAreReported) {
  test::FtpServer server(root.path(), kUser, kPassword);
  FtpUpload wrongPassword = upload(server.address(), QStringLiteral("cam.jpg"));
  wrongPassword.password = QStringLiteral("guess");
  EXPECT_EQ(client.upload(wrongPassword).status, TransferStatus::kFailed);
  EXPECT_EQ(server.passwordsReceived(), 1);
  EXPECT_EQ(events, QStringList({QStringLiteral("connected"), QStringLiteral("disconnected")}));
  events.clear();

  EXPECT_EQ(client.upload(upload(server.address(), QStringLiteral("/missing/cam.jpg"))).status,
            TransferStatus::kFailed);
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
  EXPECT_TRUE(events.isEmpty()) << "nothing was connected";
  EXPECT_FALSE(QFile::exists(root.path(QStringLiteral("login/cam.jpg"))));
}

TEST_F(FtpClientTest, AServerOfferingTlsNeverGetsThePasswordInTheClear) {
  test::FtpServer server(root.path(), kUser, kPassword, /*tls=*/true);
  // The certificate is not trusted, so TLS fails; the client must not go on
  // without it.
  EXPECT_EQ(client.upload(upload(server.address(), QStringLiteral("cam.jpg"))).status,
            TransferStatus::kFailed);
  EXPECT_EQ(server.passwordsReceived(), 0);
  EXPECT_FALSE(QFile::exists(root.path(QStringLiteral("login/cam.jpg"))));
}

TEST_F(FtpClientTest, AStalledServerKeepsTimersRunningAndShutDownEndsTheWait) {
  test::SilentServer stalled("220 ready",
                             {{"USER", "331 password please"}, {"PASS", "230 logged in"}});
  int ticks = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
  ticker.start(10);
  QTimer::singleShot(300, [&] { client.shutDown(); });
  // Cancelled, not failed at the stall limit: shutDown ended the wait. How
  // long that takes is measured by bench/ShutdownBench.cpp.
  EXPECT_EQ(client.upload(upload(stalled.address(), QStringLiteral("cam.jpg"))).status,
            TransferStatus::kCancelled);
  EXPECT_GT(ticks, 10);
  EXPECT_TRUE(events.contains(QStringLiteral("connected")));
}

// The program's 30 s, shortened so that no test waits for it.
constexpr std::chrono::seconds kTestStallTimeout{1};
constexpr int kWatchdogMs = 20'000;

TEST_F(FtpClientTest, AServerThatStopsAnsweringOrTakingDataEndsTheUploadAsAFailure) {
  using Data = test::SilentServer::Data;
  const QMap<QByteArray, QByteArray> login = {
      {"AUTH", "502 no TLS here"}, {"USER", "331 password please"}, {"PASS", "230 logged in"}};
  QMap<QByteArray, QByteArray> upToStore = login;
  upToStore.insert({{"PWD", "257 \"/\" is the current folder"},
                    {"EPRT", "200 ok"},
                    {"TYPE", "200 ok"},
                    {"STOR", "150 go on"}});
  const struct {
    const char* name;
    QByteArray greeting;
    QMap<QByteArray, QByteArray> replies;
    std::optional<Data> dataConnection;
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
    EXPECT_EQ(received.value(received.size() - 1).split(' ').value(0), c.lastReceived);
  }
}

}  // namespace
}  // namespace vigilor

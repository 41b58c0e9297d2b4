/*
 * Checks FtpUploader against a real FTP test server whose root is a temporary folder, with the
 * login folder at root/login and a "pub" folder made in SetUp. snapshot() writes a local file,
 * points LastSnapshotPath at it and calls motionSnapshotSaved. That call uploads unless the
 * 5-second inhibit timer is running, whose tick calls onInhibitElapsed, or unless first-only mode
 * has already uploaded once. upload() is the Test button's path. RunState's FtpFirstDone,
 * FtpInhibitActive and FtpConnected record progress, and each failure shows kFtpError followed by
 * the local path.
 */
#include "ByteText.h"
#include "CurlFtpClient.h"
#include "DebugMode.h"
#include "EventWait.h"
#include "FakeUi.h"
#include "FtpUploader.h"
#include "ManualClock.h"
#include "QStringPrinter.h"
#include "RunState.h"
#include "Settings.h"
#include "TempDir.h"
#include "TestServers.h"
#include "Timer.h"

#include <QDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>

namespace vigilor {
namespace {

using test::TempDir;

const QString kUser = QStringLiteral("camera");
const QString kPassword = QStringLiteral("secret");
const QString kFtpError = QStringLiteral("FTP Error - unable to upload image file:");
// The program's 30 s, shortened so that no test waits for it.
constexpr std::chrono::seconds kTestStallTimeout{1};

// The uploader with the main window's FTP inhibit timer on a steppable clock,
// against a real FTP server rooted in `root` (login folder root/login).
struct FtpUploaderTest : testing::Test {
  TempDir root;
  TempDir local;
  Settings settings;
  RunState state;
  test::FakeUi ui;
  test::ManualClock clock;
  CurlFtpClient client{kTestStallTimeout};
  DebugMode debugMode{settings};
  Timer ftpInhibitTimer{clock, 5000, false, nullptr};
  FtpUploader uploader{settings, state, ui, client, debugMode, ftpInhibitTimer};
  std::unique_ptr<test::FtpServer> server;

  void SetUp() override {
    ftpInhibitTimer.setOnTick([this] { uploader.onInhibitElapsed(); });
    server = std::make_unique<test::FtpServer>(root.path(), kUser, kPassword);
    ASSERT_TRUE(QDir(root.path()).mkdir(QStringLiteral("pub")));
    settings.FtpEnabled = true;
    settings.FtpServer = server->address();
    settings.FtpUser = kUser;
    settings.FtpPassword = kPassword;
    // SnapFile supplies the remote name when overwriting is on; the overwrite test stores to
    // login/door.jpg whatever the snapshot is called.
    settings.SnapFile = local.path(QStringLiteral("door.jpg"));
  }
  // A motion snapshot saved under `name` with `bytes`, then the dispatch.
  void snapshot(const QString& name, const QByteArray& bytes) {
    settings.LastSnapshotPath = local.path(name);
    TempDir::writeBytes(settings.LastSnapshotPath, bytes);
    uploader.motionSnapshotSaved();
  }
  // `path` is relative to the server's root, so "login/x" is the file x in the login folder.
  QByteArray remote(const QString& path) const { return TempDir::readBytes(root.path(path)); }
};

TEST_F(FtpUploaderTest, StoresUnderTheSnapshotNameOrTheConfiguredNameWhenOverwriting) {
  settings.FtpEvery = true;
  // "/pub/" is taken from the server root, so the file lands in root/pub under the snapshot's own
  // name, with its '#' and '@' kept.
  settings.FtpDirectory = QStringLiteral("/pub/");
  snapshot(QStringLiteral("door#05Mar06@143012.jpg"), "first");
  EXPECT_EQ(remote(QStringLiteral("pub/door#05Mar06@143012.jpg")), "first");

  // Each later upload first waits out the 5000 ms inhibit started by the one before, or it would
  // be held back.
  clock.advance(5000);  // the inhibit period ends
  settings.FtpOverwrite = true;
  settings.FtpDirectory.clear();  // the login folder
  snapshot(QStringLiteral("door12.jpg"), "second");
  clock.advance(5000);
  snapshot(QStringLiteral("door13.jpg"), "third");
  EXPECT_EQ(remote(QStringLiteral("login/door.jpg")), "third") << "each replaces the one before";
  EXPECT_FALSE(QFile::exists(root.path(QStringLiteral("login/door12.jpg"))));
  EXPECT_TRUE(ui.texts().isEmpty()) << ui.texts().join(QLatin1Char('|')).toStdString();
  // In every-snapshot mode the first-upload flag stays unset, and the connected flag is cleared
  // once each upload ends.
  EXPECT_FALSE(state.FtpFirstDone) << "every snapshot mode";
  EXPECT_FALSE(state.FtpConnected);
}

TEST_F(FtpUploaderTest, TheInhibitPeriodAndFirstOnlyHoldBackLaterSnapshots) {
  settings.FtpEvery = true;
  snapshot(QStringLiteral("a.jpg"), "a");
  EXPECT_TRUE(state.FtpInhibitActive);
  EXPECT_TRUE(ftpInhibitTimer.enabled());
  // b is saved at 4999 ms, still inside the period begun by a, so it is skipped. The tick at 5000
  // ms ends the period, and c uploads.
  clock.advance(4999);
  snapshot(QStringLiteral("b.jpg"), "b");
  clock.advance(1);
  EXPECT_FALSE(state.FtpInhibitActive);
  EXPECT_FALSE(ftpInhibitTimer.enabled()) << "one tick per upload";
  snapshot(QStringLiteral("c.jpg"), "c");
  EXPECT_TRUE(QFile::exists(root.path(QStringLiteral("login/a.jpg"))));
  EXPECT_FALSE(QFile::exists(root.path(QStringLiteral("login/b.jpg"))));
  EXPECT_TRUE(QFile::exists(root.path(QStringLiteral("login/c.jpg"))));

  // In first-only mode d uploads and sets FtpFirstDone; e, a minute later and well after the
  // inhibit, is still not sent.
  settings.FtpEvery = false;
  clock.advance(5000);
  snapshot(QStringLiteral("d.jpg"), "d");
  EXPECT_TRUE(state.FtpFirstDone);
  clock.advance(60'000);
  snapshot(QStringLiteral("e.jpg"), "e");
  EXPECT_FALSE(QFile::exists(root.path(QStringLiteral("login/e.jpg"))));
}

TEST_F(FtpUploaderTest, AFailedUploadNamesTheFileAndIsTriedAgainAfterTheInhibit) {
  settings.FtpPassword = QStringLiteral("wrong");
  // The login fails, but the inhibit period starts anyway, so the retry must wait 5000 ms. An
  // upload into a folder that does not exist fails in the same way.
  snapshot(QStringLiteral("door 1.jpg"), "a");
  EXPECT_EQ(ui.texts(), QStringList{kFtpError + settings.LastSnapshotPath});
  EXPECT_FALSE(state.FtpFirstDone);
  EXPECT_TRUE(state.FtpInhibitActive) << "the inhibit period runs all the same";
  EXPECT_FALSE(state.FtpConnected);

  settings.FtpPassword = kPassword;
  settings.FtpDirectory = QStringLiteral("/missing/");
  clock.advance(5000);
  snapshot(QStringLiteral("door 2.jpg"), "b");
  EXPECT_EQ(ui.texts().size(), 2);

  settings.FtpDirectory.clear();
  clock.advance(5000);
  snapshot(QStringLiteral("door 3.jpg"), "c");
  EXPECT_EQ(ui.texts().size(), 2);
  EXPECT_TRUE(state.FtpFirstDone);
  EXPECT_EQ(remote(QStringLiteral("login/door 3.jpg")), "c");

  settings.FtpPassword = QStringLiteral("wrong");
  // upload() still tries after the first upload is done, and its failure adds a third message.
  uploader.upload();  // the Test button's upload
  EXPECT_EQ(ui.texts().size(), 3);
}

TEST_F(FtpUploaderTest, AStalledUploadFailsLikeAnyOtherAndTheNextSnapshotTriesAgain) {
  // Greets and lets the client log in, then says nothing more.
  test::SilentServer stalled(
      "220 ready",
      {{"AUTH", "502 no TLS here"}, {"USER", "331 password please"}, {"PASS", "230 logged in"}});
  settings.FtpServer = stalled.address();
  const test::Watchdog watchdog(20'000, [this] { client.shutDown(); });
  snapshot(QStringLiteral("door 1.jpg"), "a");
  EXPECT_EQ(ui.texts(), QStringList{kFtpError + settings.LastSnapshotPath});
  EXPECT_FALSE(state.FtpFirstDone);
  EXPECT_FALSE(state.FtpConnected);

  settings.FtpServer = server->address();
  clock.advance(5000);
  snapshot(QStringLiteral("door 2.jpg"), "b");
  EXPECT_EQ(remote(QStringLiteral("login/door 2.jpg")), "b");
  EXPECT_TRUE(state.FtpFirstDone);
  EXPECT_EQ(ui.texts().size(), 1);
}

TEST_F(FtpUploaderTest, ASnapshotNameThatIsNotUtf8IsUploadedByItsBytes) {
  const QByteArray name = "caf\xe9 #1.jpg";  // Latin-1
  const QByteArray picture("\xff\xd8\xff\xe0 Latin-1 named\r\n\x00\xff", 20);
  // nativePath returns the path as raw bytes, so the Latin-1 name reaches the file system
  // unchanged.
  const QByteArray localBytes = local.nativePath(name);
  ASSERT_TRUE(TempDir::writeNativeBytes(localBytes, picture));
  settings.LastSnapshotPath = textFromBytes(localBytes);
  uploader.motionSnapshotSaved();
  EXPECT_TRUE(ui.texts().isEmpty()) << ui.texts().join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(state.FtpFirstDone);

  // The server-side file is read by the same raw name, which proves the name was not re-encoded on
  // the way.
  EXPECT_EQ(TempDir::readNativeBytes(root.nativePath("login/" + name)), picture)
      << "stored under the same bytes";
}

// Motion goes on while an upload waits for its server: a snapshot saved
// meanwhile falls inside the inhibit period and is not uploaded, at most one
// upload runs, and a failure names the file that failed.
TEST_F(FtpUploaderTest, SnapshotsSavedWhileAnUploadWaitsAreNotUploaded) {
  test::SilentServer stalled(
      "220 ready",
      {{"AUTH", "502 no TLS here"}, {"USER", "331 password please"}, {"PASS", "230 logged in"}});
  settings.FtpServer = stalled.address();
  settings.FtpEvery = true;
  bool connectedDuring = false;
  // Hooks into the moment the client connects. It forwards to onConnected, records the connected
  // flag, then saves a second snapshot while the first upload is still waiting on the stalled
  // server.
  client.onConnected = [&] {
    uploader.onConnected();
    connectedDuring = state.FtpConnected;
    snapshot(QStringLiteral("door 2.jpg"), "b");  // inside the first's upload
  };
  const test::Watchdog watchdog(20'000, [this] { client.shutDown(); });
  snapshot(QStringLiteral("door 1.jpg"), "a");
  EXPECT_TRUE(connectedDuring);
  // The flag was set during the upload and is cleared after it. The single error names door 1, not
  // the snapshot saved in the meantime.
  EXPECT_FALSE(state.FtpConnected);
  EXPECT_EQ(ui.texts(), QStringList{kFtpError + local.path(QStringLiteral("door 1.jpg"))});
  // Each login sends one PASS line, so a count of 1 means the snapshot saved mid-upload started no
  // second upload.
  EXPECT_EQ(stalled.received().count("PASS " + kPassword.toUtf8()), 1) << "one upload";

  // The plain hook is restored, so the next upload goes through onConnected alone.
  client.onConnected = [this] { uploader.onConnected(); };
  settings.FtpServer = server->address();
  clock.advance(5000);
  snapshot(QStringLiteral("door 3.jpg"), "c");
  EXPECT_EQ(remote(QStringLiteral("login/door 3.jpg")), "c");
  EXPECT_FALSE(QFile::exists(root.path(QStringLiteral("login/door 2.jpg"))));
}

TEST_F(FtpUploaderTest, DebugModeShowsThePathAndCountsAsTheFirstUpload) {
  // Debug mode shows the path instead of connecting, yet it still sets the first-upload flag and
  // starts the inhibit period.
  settings.DebugMode = true;
  snapshot(QStringLiteral("a.jpg"), "a");
  EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("Debug -> FTP Client connect: ") +
                                    settings.LastSnapshotPath});
  EXPECT_TRUE(state.FtpFirstDone);
  EXPECT_TRUE(state.FtpInhibitActive);
  EXPECT_FALSE(QFile::exists(root.path(QStringLiteral("login/a.jpg"))));
}

TEST_F(FtpUploaderTest, ATestUploadDuringTheInhibitGoesAtOnceAndKeepsThePeriod) {
  settings.FtpEvery = true;
  snapshot(QStringLiteral("a.jpg"), "a");
  clock.advance(3000);
  // The Test upload at 3000 ms runs despite the inhibit. The period still ends at 5000 ms, counted
  // from the motion upload, because upload() does not restart it.
  uploader.upload();
  clock.advance(2000);
  EXPECT_FALSE(state.FtpInhibitActive) << "the period still counts from the first upload";
  EXPECT_EQ(remote(QStringLiteral("login/a.jpg")), "a");
}

}  // namespace
}  // namespace vigilor

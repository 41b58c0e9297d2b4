/*
 * Tests KeychainSecretStore against a real Secret Service, and how SettingsFile uses it.
 * Remembered passwords and notification tokens go to the keyring and never into the ini file,
 * passwords that are not remembered are dropped, and saving with the remember flag cleared leaves
 * nothing to load back. PanelValues is an inert SourcePanel, needed only because save and load
 * take one. A second test runs without a session bus: reading fails at once with an error, yet the
 * save succeeds with one message shown and no password on disk.
 */
#include "FakeUi.h"
#include "KeychainSecretStore.h"
#include "SettingsFile.h"
#include "TempDir.h"

#include <gtest/gtest.h>

namespace vigilor {
namespace {

// Getters return fixed empty answers and setters do nothing, so the round trips here depend on no
// camera source state.
class PanelValues final : public SourcePanel {
 public:
  bool sourceAuto() const override { return false; }
  void setSourceAuto(bool) override {}
  int sourceItem() const override { return -1; }
  void setSourceItem(int) override {}
  bool sourceAspect() const override { return false; }
  void setSourceAspect(bool) override {}
  void listNetworkCameras(const std::vector<NetworkCamera>&) override {}
  bool selectSourceNamed(const QString&) override { return false; }
};

// Runs inside a private session bus with gnome-keyring (see with-keyring.sh).
struct KeyringTest : testing::Test {
  test::TempDir dir;
  test::FakeUi ui;
  KeychainSecretStore secrets{QStringLiteral("Vigilor test")};
  // Members are initialised in declaration order, so dir and secrets exist before the settings
  // file is built from them.
  SettingsFile file{dir.path(QStringLiteral("vigilor.ini")), dir.path(), secrets, ui};
  PanelValues panel;
};

TEST_F(KeyringTest, StoreReadAndRemoveAnEntry) {
  // Errors come back as text, empty on success; the non-ASCII password comes back unchanged.
  EXPECT_EQ(secrets.write(QStringLiteral("FTP/Pass"), QStringLiteral("p\u00e4ss")), QString());
  const auto read = secrets.read(QStringLiteral("FTP/Pass"));
  EXPECT_EQ(read.error, QString());
  EXPECT_EQ(read.secret, QStringLiteral("p\u00e4ss"));
  EXPECT_EQ(secrets.remove(QStringLiteral("FTP/Pass")), QString());
  // After removal the secret reads as nullopt.
  EXPECT_EQ(secrets.read(QStringLiteral("FTP/Pass")).secret, std::nullopt);
  EXPECT_EQ(secrets.remove(QStringLiteral("FTP/Pass")), QString()) << "removing nothing is fine";
}

TEST_F(KeyringTest, ARememberedPasswordComesBackFromTheKeyringOnly) {
  Settings settings;
  settings.EmailPassword = QStringLiteral("mail-secret");
  settings.EmailRememberPassword = true;
  settings.FtpPassword = QStringLiteral("ftp-secret");
  // This password is not remembered, so it is stored nowhere and loads back empty.
  settings.FtpRememberPassword = false;
  ASSERT_TRUE(file.save(settings, panel));
  // No message may be shown; if one is, its texts are printed with the failure.
  EXPECT_TRUE(ui.messages.isEmpty()) << ui.texts().join(QLatin1Char('\n')).toStdString();

  const QByteArray onDisk = test::TempDir::readBytes(dir.path(QStringLiteral("vigilor.ini")));
  // Both passwords contain "secret", so this one search covers both of them.
  EXPECT_FALSE(onDisk.contains("secret"));

  Settings loaded;
  file.load(loaded, panel);
  EXPECT_EQ(loaded.EmailPassword, QStringLiteral("mail-secret"));
  EXPECT_TRUE(loaded.FtpPassword.isEmpty());

  loaded.EmailRememberPassword = false;
  ASSERT_TRUE(file.save(loaded, panel));
  Settings again;
  file.load(again, panel);
  // The save with remember cleared leaves no email password to load.
  EXPECT_TRUE(again.EmailPassword.isEmpty());
}

TEST_F(KeyringTest, TheNotificationTokensAreKeptInTheKeyringAndNeverInTheFile) {
  Settings settings;
  settings.NtfyToken = QStringLiteral("tk_ntfy_secret");
  settings.TelegramToken = QStringLiteral("123456:tg_secret");
  settings.HookToken = QStringLiteral("hook_secret");
  settings.NotifyRemember = true;
  ASSERT_TRUE(file.save(settings, panel));
  EXPECT_TRUE(ui.messages.isEmpty()) << ui.texts().join(QLatin1Char('\n')).toStdString();
  const QByteArray onDisk = test::TempDir::readBytes(dir.path(QStringLiteral("vigilor.ini")));
  EXPECT_FALSE(onDisk.contains("secret"));
  // The section is still written, only without the token values.
  EXPECT_TRUE(onDisk.contains("[Notify]"));

  // Read straight from the Secret Service, as another program would.
  EXPECT_EQ(secrets.read(QStringLiteral("Notify/NtfyToken")).secret,
            QStringLiteral("tk_ntfy_secret"));
  EXPECT_EQ(secrets.read(QStringLiteral("Notify/TelegramToken")).secret,
            QStringLiteral("123456:tg_secret"));
  EXPECT_EQ(secrets.read(QStringLiteral("Notify/HookToken")).secret, QStringLiteral("hook_secret"));
  Settings loaded;
  file.load(loaded, panel);
  EXPECT_EQ(loaded.TelegramToken, QStringLiteral("123456:tg_secret"));

  // Saving with NotifyRemember cleared deletes the tokens that were stored before.
  loaded.NotifyRemember = false;
  ASSERT_TRUE(file.save(loaded, panel));
  EXPECT_EQ(secrets.read(QStringLiteral("Notify/NtfyToken")).secret, std::nullopt);
  EXPECT_EQ(secrets.read(QStringLiteral("Notify/HookToken")).secret, std::nullopt);
}

}  // namespace
}  // namespace vigilor

namespace vigilor {
namespace {

// Run by ctest a second time with the session bus pointed at nothing.
TEST(KeyringWithoutBusTest, FailsAtOnceAndTheSaveStillWritesNoPassword) {
  // Skipped unless this variable is set to a non-empty value.
  if (qEnvironmentVariableIsEmpty("VIGILOR_EXPECT_NO_BUS")) {
    GTEST_SKIP() << "only meaningful without a session bus";
  }
  test::TempDir dir;
  test::FakeUi ui;
  KeychainSecretStore secrets(QStringLiteral("Vigilor test"));
  // With no bus, read reports an error instead of a secret.
  EXPECT_FALSE(secrets.read(QStringLiteral("Email/Pass")).error.isEmpty());

  SettingsFile file(dir.path(QStringLiteral("vigilor.ini")), dir.path(), secrets, ui);
  Settings settings;
  settings.EmailPassword = QStringLiteral("mail-secret");
  settings.EmailRememberPassword = true;
  PanelValues panel;
  // The save still returns true although the keyring cannot be reached, and exactly one message
  // goes to the UI.
  EXPECT_TRUE(file.save(settings, panel));
  EXPECT_EQ(ui.messages.size(), 1);
  // The password is not written to the file when the keyring is missing.
  EXPECT_FALSE(
      test::TempDir::readBytes(dir.path(QStringLiteral("vigilor.ini"))).contains("secret"));
}

}  // namespace
}  // namespace vigilor

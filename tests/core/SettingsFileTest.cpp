/*
 * Tests SettingsFile, which loads an INI-style file into a Settings value and a SourcePanel and
 * saves them back. The fixture ties a SettingsFile to a temporary path, an in-memory keyring and a
 * fake UI that records messages. Each test writes bytes, loads, changes fields, saves and compares
 * the bytes on disk. kNewFile is exactly what a save writes from defaults, so most tests edit it
 * and expect the save to give the edit back: key order, comments and unknown sections are kept.
 * Passwords and tokens are expected in the keyring only, never in the file.
 */
#include "FakeUi.h"
#include "MemorySecretStore.h"
#include "PasswordCodec.h"
#include "SettingsFile.h"
#include "TempDir.h"
#include "Unprivileged.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace vigilor {
namespace {

// Keeps the source panel's state in public fields, so tests can preset what save reads and check
// what load sets.
class PanelValues final : public SourcePanel {
 public:
  bool sourceAuto() const override { return autoOpen; }
  void setSourceAuto(bool checked) override { autoOpen = checked; }
  int sourceItem() const override { return item; }
  void setSourceItem(int index) override { item = index; }
  bool sourceAspect() const override { return aspect; }
  void setSourceAspect(bool checked) override { aspect = checked; }
  void listNetworkCameras(const std::vector<NetworkCamera>& cameras) override {
    for (const NetworkCamera& camera : cameras) {
      rows << camera.name;
    }
  }
  // Finds a source by its row text. Row 0 is the fixed device, and listNetworkCameras appends
  // camera names after it. A missing name sets item to -1 and returns false.
  bool selectSourceNamed(const QString& name) override {
    item = static_cast<int>(rows.indexOf(name));
    return item >= 0;
  }

  bool autoOpen = false;
  int item = -1;
  bool aspect = false;
  QStringList rows{QStringLiteral("USB camera")};  // the devices, then the network cameras
};

// What a save writes from default Settings with "/prog" as program folder. Its section and key
// order is what the byte-for-byte checks rely on. It has 113 key lines, and no value holds an '='.
// The overlay values are quoted so their leading and trailing spaces survive.
const char kNewFile[] =
    "[Vigilor]\nMotion=1\nSnapFile=/prog/untitled.jpg\nSnapNumber=0\n"
    "LastSaved=/prog/untitled.jpg\nSensitivity=80\n"
    "\n[Motion]\nBeforeSnapDelayTime=100\nAfterSnap=10\nIncSnap=0\nDateTime=0\n"
    "Overlay=\" dd.mm.yyyy  hh:mm:ss \""
    "\nUseOv=0\nUseManOv=0\nX1=0\nX2=319\nY1=0\nY2=239\nOvX=0\nOvY=0\n"
    "\n[TimeLine]\nColour=clWhite\nBackColour=clBlue\nFontName=MS Sans Serif\nFontSize=10\n"
    "FontStyle=0\nTransp=0\n"
    "\n[Extras]\nSiren=0\nUserSound=0\nSound=\nAppFile=\nEnableApp=0\nShowFrames=1\nDebug=0\n"
    "\n[Video]\nPauseVid=0\nVidFile=/prog/untitled.avi\nDelay=10\nComp=0\n"
    "VidOverlay=\" dd.mmm.yyyy  hh:mm:ss \"\nUseVidOv=0\nVideoManual=0\nFps=15\nViewAll=0\n"
    "\n[Email]\nWaitValue=5\nMaxValue=5\nMax=1\nLogin=0\nServer=\nUser=\nPass=\nTo=\nFrom=\n"
    "Subject=E-mail from Vigilor\nBody=\nAttach=0\nRem=0\n1st=1\nWait=0\nCertSha256=\n"
    "\n[FTP]\nFTP=0\nServer=\nUser=\nPass=\nDirectory=\nEvery=0\nRem=0\nInhibit=5\nOverWrite=0\n"
    "CertSha256=\n"
    "\n[Source]\nAuto=0\nItem=-1\nAspect=0\n"
    "\n[Auto]\nSnap=0\nVideo=0\nEmail=0\n"
    "\n[Camera]\nReconnect=0\nLostEmail=0\nStallSeconds=10\nName=\n"
    "\n[Recording]\nClipPerEvent=0\nPreSeconds=0\nLastVideo=\nCodec=\nQuality=75\nAskCodec=1\n"
    "\n[Storage]\nGuard=0\nKeepFreeMB=2048\nMaxTotalMB=0\nMaxAgeDays=0\n"
    "\n[Notify]\nNtfy=0\nNtfyUrl=\nTelegram=0\nTelegramChat=\n"
    "TelegramApi=https://api.telegram.org\nHook=0\nHookUrl=\nCooldown=60\nRemember=0\n"
    "\n[Detect]\nLightPercent=0\nMinFrames=1\nDespeckle=0\n"
    "\n[Schedule]\nEnabled=0\nMon=\nTue=\nWed=\nThu=\nFri=\nSat=\nSun=\n"
    "\n[MQTT]\nEnabled=0\nServer=\nTLS=0\nUser=\nTopic=\nDiscovery=1\nCertSha256=\n";

// Members are built in declaration order: path needs dir, and file needs path, secrets and ui.
// Moving a member above what it uses would read it before it is built.
struct SettingsFileTest : testing::Test {
  test::TempDir dir;
  test::FakeUi ui;
  test::MemorySecretStore secrets;
  QString path = dir.path(QStringLiteral("vigilor.ini"));
  // "/prog" is the folder the default snapshot and video paths are built in, as the first test's
  // untitled.jpg and untitled.avi show.
  SettingsFile file{path, QStringLiteral("/prog"), secrets, ui};
  Settings settings;
  PanelValues panel;

  void write(const QByteArray& bytes) { test::TempDir::writeBytes(path, bytes); }
  QByteArray saved() { return test::TempDir::readBytes(path); }
  void load() { file.load(settings, panel); }
};

// With no file, load gives defaults. The first save writes kNewFile exactly and shows no message.
TEST_F(SettingsFileTest, WithoutAFileEveryKeyTakesItsDefaultAndTheFirstSaveListsAll113) {
  load();
  EXPECT_EQ(settings.SnapFile, QStringLiteral("/prog/untitled.jpg"));
  EXPECT_EQ(settings.LastSnapshotPath, QStringLiteral("/prog/untitled.jpg"));
  EXPECT_EQ(settings.VideoFile, QStringLiteral("/prog/untitled.avi"));
  // Load reads Motion as written, but save writes the inverse of MotionEnabled. So the default
  // false is saved as Motion=1, and start-up flips the loaded value.
  EXPECT_FALSE(settings.MotionEnabled) << "stored inverted: start-up flips it on";
  EXPECT_EQ(panel.item, -1);

  ASSERT_TRUE(file.save(settings, panel));
  EXPECT_EQ(saved().toStdString(), std::string(kNewFile));
  // One '=' per key line, since no default value contains one.
  EXPECT_EQ(saved().count('='), 113);
  EXPECT_TRUE(ui.messages.isEmpty());
}

// Non-default values in several encodings, a leading comment line and an unknown trailing section
// all come back unchanged. Save changes values where they stand and keeps everything else.
TEST_F(SettingsFileTest, AFileOfCanonicalValuesSurvivesLoadAndSaveByteForByte) {
  QByteArray original(kNewFile);
  original.replace("SnapNumber=0", "SnapNumber=41");
  // A $-prefixed hex colour loads as 0x000080FF and is written back in the same form.
  original.replace("Colour=clWhite", "Colour=$000080FF");
  original.replace("Body=", "Body=Hello%!%World");
  // The font name mixes a single high byte with a two-byte UTF-8 pair; the byte comparison shows
  // both are written back as they were.
  original.replace("FontName=MS Sans Serif", "FontName=Caf\xE9 \xC3\xA9");
  // Item=1 sets panel.item to 1, checked below.
  original.replace("Item=-1", "Item=1");
  // The overlays' padding is quoted, so it survives the read.
  original.prepend("; my notes\n");
  original.append("[Extra]\nMine=kept\n");
  write(original);

  load();
  EXPECT_EQ(settings.OverlayTextColour, 0x000080FFu);
  EXPECT_EQ(settings.SnapOverlayFormat, QStringLiteral(" dd.mm.yyyy  hh:mm:ss "));
  EXPECT_EQ(panel.item, 1);
  // Motion=1 loaded as true; flipping it makes the inverted save write Motion=1 again, so the
  // bytes can match.
  settings.MotionEnabled = !settings.MotionEnabled;  // as start-up does
  ASSERT_TRUE(file.save(settings, panel));
  EXPECT_EQ(saved().toStdString(), original.toStdString());
}

// A file cut before [Camera] loads those sections' defaults. The save appends them after [Auto] in
// kNewFile's order, so the result equals kNewFile.
TEST_F(SettingsFileTest, AnOlderFileGetsTheNewSectionsAfterAutoAndTheirValuesAreRead) {
  QByteArray older(kNewFile);
  // The cut falls at the blank line's newline, so the file still ends with "Email=0\n" as an older
  // file would.
  older.truncate(older.indexOf("\n[Camera]"));
  write(older);
  load();
  EXPECT_FALSE(settings.Reconnect);
  EXPECT_FALSE(settings.LostEmail);
  EXPECT_EQ(settings.StallSeconds, 10);
  settings.MotionEnabled = !settings.MotionEnabled;
  ASSERT_TRUE(file.save(settings, panel));
  EXPECT_EQ(saved().toStdString(), std::string(kNewFile)) << "appended after [Auto]";

  // The second half checks that non-default values in the appended sections are read and written
  // back in place.
  QByteArray changed(kNewFile);
  changed.replace("Reconnect=0\nLostEmail=0\nStallSeconds=10",
                  "Reconnect=1\nLostEmail=1\nStallSeconds=25");
  changed.replace("ClipPerEvent=0\nPreSeconds=0\nLastVideo=",
                  "ClipPerEvent=1\nPreSeconds=3\nLastVideo=/cam/door 2026-12-15 11-20-05.avi");
  write(changed);
  load();
  EXPECT_TRUE(settings.Reconnect);
  EXPECT_TRUE(settings.LostEmail);
  EXPECT_EQ(settings.StallSeconds, 25);
  EXPECT_TRUE(settings.ClipPerEvent);
  EXPECT_EQ(settings.PreSeconds, 3);
  EXPECT_EQ(settings.LastVideo, QStringLiteral("/cam/door 2026-12-15 11-20-05.avi"));
  settings.MotionEnabled = !settings.MotionEnabled;
  ASSERT_TRUE(file.save(settings, panel));
  EXPECT_EQ(saved().toStdString(), changed.toStdString());
}

// Whether each file asks for its compression: a file from before the key
// asks, as it did, and gets the key after the [Recording] keys it has.
TEST_F(SettingsFileTest, AskCodecAsksUnlessTheFileSaysNotAndKeepsItsPlace) {
  // Each case gives the text after Quality=75, the AskCodec value load should give, and the line
  // the save should write there.
  const struct {
    const char* written;  // what follows Quality=75 in [Recording]
    bool ask;
    const char* saved;
  } cases[] = {
      {"", true, "AskCodec=1\n"},
      {"AskCodec=0\n", false, "AskCodec=0\n"},
      {"AskCodec=1\n", true, "AskCodec=1\n"},
  };
  for (const auto& c : cases) {
    QByteArray edited(kNewFile);
    edited.replace("Quality=75\nAskCodec=1\n", QByteArray("Quality=75\n") + c.written);
    write(edited);
    // Each case starts from fresh Settings so no value from the previous case carries into this
    // load.
    settings = Settings();
    load();
    EXPECT_EQ(settings.AskCodec, c.ask) << c.written;
    settings.MotionEnabled = !settings.MotionEnabled;
    ASSERT_TRUE(file.save(settings, panel));
    QByteArray expected(kNewFile);
    expected.replace("Quality=75\nAskCodec=1\n", QByteArray("Quality=75\n") + c.saved);
    EXPECT_EQ(saved().toStdString(), expected.toStdString()) << c.written;
  }
}

// LightPercent ends up in 0..100 and MinFrames in 1..100; a missing Despeckle key loads as false.
TEST_F(SettingsFileTest, DetectValuesAreReadAndHandEditedOnesBroughtIntoRange) {
  const struct {
    const char* detect;
    std::int32_t lightPercent;
    std::int32_t minFrames;
    bool despeckle;
  } cases[] = {
      {"LightPercent=60\nMinFrames=3\nDespeckle=1\n", 60, 3, true},
      {"LightPercent=100\nMinFrames=100\nDespeckle=0\n", 100, 100, false},
      {"LightPercent=-5\nMinFrames=0\n", 0, 1, false},
      {"LightPercent=250\nMinFrames=100000\n", 100, 100, false},
      {"LightPercent=abc\nMinFrames=-7\n", 0, 1, false},
  };
  for (const auto& c : cases) {
    QByteArray edited(kNewFile);
    edited.replace("LightPercent=0\nMinFrames=1\nDespeckle=0\n", c.detect);
    write(edited);
    load();
    EXPECT_EQ(settings.LightPercent, c.lightPercent) << c.detect;
    EXPECT_EQ(settings.MinFrames, c.minFrames) << c.detect;
    EXPECT_EQ(settings.Despeckle, c.despeckle) << c.detect;
    // Motion is not flipped because only the [Detect] section is compared.
    ASSERT_TRUE(file.save(settings, panel));
    // The section must hold the clamped numbers, not the file's text, and still be followed by the
    // blank line and [Schedule]. So the missing Despeckle key is written in its place.
    const QByteArray section = QByteArray("[Detect]\nLightPercent=") +
                               QByteArray::number(c.lightPercent) +
                               "\nMinFrames=" + QByteArray::number(c.minFrames) +
                               "\nDespeckle=" + (c.despeckle ? "1" : "0") + "\n\n[Schedule]";
    EXPECT_TRUE(saved().contains(section)) << saved().toStdString();
  }
}

// A lower-case section name and an upper-case key still match. Unreadable numbers keep their
// defaults, $ and 0x prefixes are read as hex, and colour names match in any case.
TEST_F(SettingsFileTest, DecodesEachEncoding) {
  write(
      "[vigilor]\nMOTION=1\nSensitivity=abc\nSnapNumber=$10\n"
      "[TimeLine]\nColour=clred\nBackColour=nonsense\nFontStyle=261\n"
      "[Video]\nFps=-1\nDelay=0x20\n"
      "[Email]\nBody=Hello%!%World\n"
      "[Source]\nAuto=7\nAspect=x\n");
  load();
  EXPECT_TRUE(settings.MotionEnabled);
  // "abc" is unreadable, so the default 80 stays.
  EXPECT_EQ(settings.ChangeThreshold, 80);
  // "$10" is hex: 16.
  EXPECT_EQ(settings.SnapNumber, 16);
  // "clred" matches clRed in any case; "nonsense" leaves the default clBlue.
  EXPECT_EQ(settings.OverlayTextColour, kClRed);
  EXPECT_EQ(settings.OverlayBackColour, kClBlue);
  // 261 is 0x105, and its low byte 5 is kFontBold | kFontUnderline; the save below writes
  // FontStyle=5.
  EXPECT_EQ(settings.OverlayFontStyle, kFontBold | kFontUnderline) << "low 8 bits only";
  // -1 is read as a signed 32-bit number and stored unsigned, giving 0xFFFFFFFF.
  EXPECT_EQ(settings.Fps, 4294967295u);
  // "0x20" is hex: 32.
  EXPECT_EQ(settings.VideoTailSeconds, 32);
  EXPECT_EQ(settings.EmailBody, QStringLiteral("Hello%!%World")) << "decoded at start-up";
  EXPECT_EQ(decodeBodyText(settings.EmailBody), QStringLiteral("Hello\r\nWorld"));
  // Auto=7 loads as true; Aspect=x loads as false.
  EXPECT_TRUE(panel.autoOpen);
  EXPECT_FALSE(panel.aspect);

  settings.MotionEnabled = false;
  settings.EmailBody = QStringLiteral("Typed %!% here\r\nand\nthere");
  ASSERT_TRUE(file.save(settings, panel));
  const QByteArray bytes = saved();
  // The rewritten value keeps the file's own section and key spelling.
  EXPECT_TRUE(bytes.contains("[vigilor]\nMOTION=1\n")) << "replaced where it stands";
  // The colour is written in its canonical spelling, clRed.
  EXPECT_TRUE(bytes.contains("\nColour=clRed\n"));
  EXPECT_TRUE(bytes.contains("\nFontStyle=5\n"));
  // Each line break, whether CRLF or a lone LF, is written as %!%; a %!% typed in the body is
  // written as it stands.
  EXPECT_TRUE(bytes.contains("\nBody=Typed %!% here%!%and%!%there\n"));
}

// After a save and a load, a 3000-character body comes back as 2047 characters.
TEST_F(SettingsFileTest, ALongBodyIsCutAt2047Characters) {
  settings.EmailBody = QString(3000, QLatin1Char('b'));
  ASSERT_TRUE(file.save(settings, panel));
  load();
  EXPECT_EQ(settings.EmailBody.size(), 2047);
}

// Each byte is bitwise complemented: 'a' (0x61) becomes 0x9E. Doing it twice gives the input back,
// and empty stays empty.
TEST_F(SettingsFileTest, EnDeCryptComplementsEveryByte) {
  EXPECT_EQ(ComplementBytes("abc"), QByteArray("\x9E\x9D\x9C"));
  EXPECT_EQ(ComplementBytes("\x9E\x9D\x9C"), QByteArray("abc"));
  EXPECT_EQ(ComplementBytes(QByteArray()), QByteArray());
}

// Complemented passwords in the file are decoded on load. On save, both Pass keys are blanked.
// Email, with Rem=1, moves its password to the keyring under "Email/Pass"; FTP, with Rem=0, has it
// dropped.
TEST_F(SettingsFileTest, ALegacyPasswordIsReadThenMovedToTheKeyringOrDropped) {
  write("[Email]\nPass=" + ComplementBytes("mail-pw") +
        "\nRem=1\n[FTP]\nPass=" + ComplementBytes("ftp-pw") + "\nRem=0\n");
  load();
  EXPECT_EQ(settings.EmailPassword, QStringLiteral("mail-pw"));
  EXPECT_EQ(settings.FtpPassword, QStringLiteral("ftp-pw"));

  ASSERT_TRUE(file.save(settings, panel));
  EXPECT_TRUE(saved().contains("[Email]\nPass=\n"));
  EXPECT_TRUE(saved().contains("[FTP]\nPass=\n"));
  EXPECT_EQ(secrets.entries.value(QStringLiteral("Email/Pass")), QStringLiteral("mail-pw"));
  EXPECT_FALSE(secrets.entries.contains(QStringLiteral("FTP/Pass")));

  // The next load takes the e-mail password from the keyring; the FTP one is gone.
  load();
  EXPECT_EQ(settings.EmailPassword, QStringLiteral("mail-pw"));
  EXPECT_TRUE(settings.FtpPassword.isEmpty());
}

// With Remember set, the password reaches only the keyring. Clearing the flag and saving removes
// it, so the next load finds none.
TEST_F(SettingsFileTest, TheRememberFlagDecidesWhetherTheKeyringKeepsThePassword) {
  settings.FtpPassword = QStringLiteral("s3cret");
  settings.FtpRememberPassword = true;
  ASSERT_TRUE(file.save(settings, panel));
  EXPECT_FALSE(saved().contains("s3cret"));
  load();
  EXPECT_EQ(settings.FtpPassword, QStringLiteral("s3cret"));

  settings.FtpRememberPassword = false;
  ASSERT_TRUE(file.save(settings, panel));
  EXPECT_TRUE(secrets.entries.isEmpty());
  load();
  EXPECT_TRUE(settings.FtpPassword.isEmpty());
}

TEST_F(SettingsFileTest, TheNotificationTokensLiveInTheKeyringOnlyAndOnlyWhenRemembered) {
  settings.NtfyToken = QStringLiteral("tk_ntfy");
  settings.TelegramToken = QStringLiteral("123:tg-bot");
  settings.HookToken = QStringLiteral("hook-bearer");
  settings.NotifyRemember = true;
  ASSERT_TRUE(file.save(settings, panel));
  // "Token" is checked too, so no token key of any name reaches the file.
  for (const char* token : {"tk_ntfy", "tg-bot", "hook-bearer", "Token"}) {
    EXPECT_FALSE(saved().contains(token)) << token;
  }
  EXPECT_EQ(secrets.entries.value(QStringLiteral("Notify/NtfyToken")), QStringLiteral("tk_ntfy"));
  EXPECT_EQ(secrets.entries.value(QStringLiteral("Notify/TelegramToken")),
            QStringLiteral("123:tg-bot"));
  EXPECT_EQ(secrets.entries.value(QStringLiteral("Notify/HookToken")),
            QStringLiteral("hook-bearer"));
  // The [Notify] section is written with Ntfy=0 as its first key.
  EXPECT_TRUE(saved().contains("[Notify]\nNtfy=0\n")) << "the section follows [Camera]";
  Settings loaded;
  file.load(loaded, panel);
  EXPECT_EQ(loaded.NtfyToken, QStringLiteral("tk_ntfy"));
  EXPECT_EQ(loaded.TelegramToken, QStringLiteral("123:tg-bot"));
  EXPECT_EQ(loaded.HookToken, QStringLiteral("hook-bearer"));

  // Not remembered: they last for the run and leave the keyring.
  loaded.NotifyRemember = false;
  // Saving with NotifyRemember off removes all three keyring entries, so the next load finds empty
  // tokens.
  ASSERT_TRUE(file.save(loaded, panel));
  EXPECT_TRUE(secrets.entries.isEmpty());
  EXPECT_FALSE(saved().contains("tk_ntfy"));
  file.load(loaded, panel);
  EXPECT_TRUE(loaded.NtfyToken.isEmpty());
  EXPECT_TRUE(loaded.TelegramToken.isEmpty());
  EXPECT_TRUE(loaded.HookToken.isEmpty());
}

// The schedule's text is kept as written, even when it cannot be read: the
// schedule reports it, the file must not lose it.
TEST_F(SettingsFileTest, ScheduleAndMqttRoundTripAndTheBrokerPasswordStaysInTheKeyring) {
  // Fri's text is not a valid schedule, yet it loads and saves unchanged.
  QByteArray edited(kNewFile);
  edited.replace("[Schedule]\nEnabled=0\nMon=\nTue=\nWed=\nThu=\nFri=\n",
                 "[Schedule]\nEnabled=1\nMon=22:00-07:00,12:00-13:00\nTue=\nWed=\nThu=\n"
                 "Fri=25:00-soon\n");
  edited.replace("[MQTT]\nEnabled=0\nServer=\nTLS=0\nUser=\nTopic=\nDiscovery=1",
                 "[MQTT]\nEnabled=1\nServer=broker.lan:8883\nTLS=1\nUser=cam\n"
                 "Topic=home/door\nDiscovery=0");
  write(edited);
  // The broker password comes only from the keyring entry "MQTT/Pass"; [MQTT] has no Pass key.
  secrets.entries.insert(QStringLiteral("MQTT/Pass"), QStringLiteral("broker-pw"));
  load();
  EXPECT_TRUE(settings.ScheduleEnabled);
  EXPECT_EQ(settings.ScheduleMon, QStringLiteral("22:00-07:00,12:00-13:00"));
  EXPECT_EQ(settings.ScheduleFri, QStringLiteral("25:00-soon"));
  EXPECT_TRUE(settings.Mqtt);
  EXPECT_EQ(settings.MqttServer, QStringLiteral("broker.lan:8883"));
  EXPECT_TRUE(settings.MqttTls);
  EXPECT_EQ(settings.MqttUser, QStringLiteral("cam"));
  EXPECT_EQ(settings.MqttTopic, QStringLiteral("home/door"));
  EXPECT_FALSE(settings.MqttDiscovery);
  EXPECT_EQ(settings.MqttPassword, QStringLiteral("broker-pw"));

  settings.MotionEnabled = !settings.MotionEnabled;
  settings.MqttPassword = QStringLiteral("new-pw");
  ASSERT_TRUE(file.save(settings, panel));
  // The saved file equals the edit, so the new password is written to the keyring, not the file.
  EXPECT_EQ(saved().toStdString(), edited.toStdString());
  EXPECT_EQ(secrets.entries.value(QStringLiteral("MQTT/Pass")), QStringLiteral("new-pw"));

  // Saving an empty password removes the keyring entry.
  settings.MqttPassword.clear();
  ASSERT_TRUE(file.save(settings, panel));
  EXPECT_FALSE(secrets.entries.contains(QStringLiteral("MQTT/Pass")));
}

// With the keyring unreachable, the save still succeeds. It shows one message naming the keyring
// for both passwords and writes neither to the file.
TEST_F(SettingsFileTest, AnUnreachableKeyringGivesOneMessageAndNothingOnDisk) {
  secrets.unreachable = true;
  settings.EmailPassword = QStringLiteral("mail-pw");
  settings.EmailRememberPassword = true;
  settings.FtpPassword = QStringLiteral("ftp-pw");
  settings.FtpRememberPassword = true;
  ASSERT_TRUE(file.save(settings, panel));
  ASSERT_EQ(ui.messages.size(), 1);
  EXPECT_TRUE(ui.messages[0].text.contains(QStringLiteral("keyring")));
  EXPECT_FALSE(saved().contains("pw"));
}

TEST_F(SettingsFileTest, AReadOnlyFileIsRefusedWithTheMessageAndKeptIntact) {
  write("[Vigilor]\nSnapNumber=3\n");
  // A read-only file makes save return false with the exact message, and the file keeps its old
  // bytes.
  QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
  load();
  settings.SnapNumber = 9;
  EXPECT_FALSE(file.save(settings, panel));
  EXPECT_EQ(ui.texts(),
            QStringList{QStringLiteral(
                "Unable to save configuration file. The disc may be write-protected.")});
  EXPECT_EQ(saved(), QByteArray("[Vigilor]\nSnapNumber=3\n"));
}

TEST_F(SettingsFileTest, AnUnwritableFolderGivesTheMessage) {
  // A plain file stands where the folder should be, so the settings path cannot be created.
  test::TempDir::writeBytes(dir.path(QStringLiteral("plain-file")), "x");
  SettingsFile unwritable(dir.path(QStringLiteral("plain-file/vigilor.ini")),
                          QStringLiteral("/prog"), secrets, ui);
  EXPECT_FALSE(unwritable.save(settings, panel));
  EXPECT_EQ(ui.messages.size(), 1);
}

// Network cameras are listed after [Detect]; their passwords come from the
// keyring only, and the chosen camera is found again by its name.
TEST_F(SettingsFileTest, NetworkCamerasRoundTripWithoutTheirPasswords) {
  // A camera's password is keyed "Camera/" plus its name.
  secrets.entries.insert(QStringLiteral("Camera/Door"), QStringLiteral("p@ss:#%w"));
  QByteArray withCameras(kNewFile);
  withCameras.truncate(withCameras.indexOf("\n[Schedule]"));
  // Name=Door under [Camera] chooses which camera the panel selects after load.
  write(withCameras.replace("StallSeconds=10\nName=", "StallSeconds=10\nName=Door")
            .append("\n[Network]\nCount=4\nName1=Garden\nAddress1=rtsp://10.0.0.5/s1\n"
                    "User1=\nTransport1=udp\nDetect1=\nName2=Door\n"
                    "Address2=http://[::1]:8080/snap.jpg\nUser2=admin\n"
                    "Transport2=carrier pigeon\nDetect2=http://[::1]:8080/small.jpg\n"
                    "CertSha2562= ab:CD:01 \n"
                    "Name3=No address\nDetect3=rtsp://10.0.0.7/sub\n"
                    "Name4=garden\nAddress4=rtsp://10.0.0.6/\n"));
  load();
  // Of the four entries, the one with no address is skipped, and "garden" is skipped as a repeat
  // of Garden regardless of case.
  ASSERT_EQ(settings.NetworkCameras.size(), 2u) << "no address, or a name taken: skipped";
  EXPECT_EQ(settings.NetworkCameras[0], (NetworkCamera{QStringLiteral("Garden"),
                                                       QStringLiteral("rtsp://10.0.0.5/s1"),
                                                       {},
                                                       {},
                                                       CameraTransport::kUdp,
                                                       {}}));
  // Door's password comes from the keyring, the unknown transport loads as kTcp, and the
  // certificate is trimmed of its spaces.
  EXPECT_EQ(
      settings.NetworkCameras[1],
      (NetworkCamera{QStringLiteral("Door"), QStringLiteral("http://[::1]:8080/snap.jpg"),
                     QStringLiteral("admin"), QStringLiteral("p@ss:#%w"), CameraTransport::kTcp,
                     QStringLiteral("http://[::1]:8080/small.jpg"), QStringLiteral("ab:CD:01")}))
      << "the detection stream read beside the address, with the same login";
  // Load lists the two cameras after the device row.
  EXPECT_EQ(panel.rows, (QStringList{QStringLiteral("USB camera"), QStringLiteral("Garden"),
                                     QStringLiteral("Door")}));
  // Door is row 2, found through selectSourceNamed.
  EXPECT_EQ(panel.item, 2) << "chosen by its name";

  // With Garden removed, the save renumbers Door as 1, sets Count=1, drops the old numbered keys
  // and writes no password.
  settings.NetworkCameras.erase(settings.NetworkCameras.begin());
  ASSERT_TRUE(file.save(settings, panel));
  const QByteArray bytes = saved();
  EXPECT_FALSE(bytes.contains("p@ss")) << bytes.toStdString();
  EXPECT_TRUE(
      bytes.contains("\n[Network]\nCount=1\nName1=Door\nAddress1=http://[::1]:8080/snap.jpg\n"
                     "User1=admin\nTransport1=tcp\nDetect1=http://[::1]:8080/small.jpg\n"
                     "CertSha2561=ab:CD:01\n\n[Schedule]\n"))
      << "a removed camera's keys go, and the later sections follow: " << bytes.toStdString();
}

// A pinned certificate is kept as typed, at the end of its own section, so
// the keys of older files keep their places.
TEST_F(SettingsFileTest, PinnedCertificatesRoundTripAtTheEndOfTheirSections) {
  // Colon-separated hex pairs, a 64-digit hex string and "not hex" are all kept exactly as typed.
  const QByteArray colons =
      "AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:"
      "67:89";
  QByteArray edited(kNewFile);
  edited.replace("1st=1\nWait=0\nCertSha256=\n", "1st=1\nWait=0\nCertSha256=" + colons + "\n");
  edited.replace("OverWrite=0\nCertSha256=\n",
                 "OverWrite=0\nCertSha256=abcdef0123456789abcdef0123456789abcdef0123456789abcdef"
                 "0123456789\n");
  edited.replace("Discovery=1\nCertSha256=\n", "Discovery=1\nCertSha256=not hex\n");
  write(edited);
  load();
  EXPECT_EQ(settings.EmailCertSha256, QString::fromLatin1(colons));
  EXPECT_EQ(settings.FtpCertSha256.size(), 64);
  EXPECT_EQ(settings.MqttCertSha256, QStringLiteral("not hex")) << "kept; it trusts nothing";
  settings.MotionEnabled = !settings.MotionEnabled;
  ASSERT_TRUE(file.save(settings, panel));
  EXPECT_EQ(saved().toStdString(), edited.toStdString());

  QByteArray older(kNewFile);
  // With every CertSha256 line removed, the certificates load empty and the save adds each one
  // back at the end of its section.
  older.replace("CertSha256=\n", "");
  write(older);
  load();
  EXPECT_TRUE(settings.EmailCertSha256.isEmpty() && settings.FtpCertSha256.isEmpty());
  settings.MotionEnabled = !settings.MotionEnabled;
  ASSERT_TRUE(file.save(settings, panel));
  EXPECT_EQ(saved().toStdString(), std::string(kNewFile)) << "added at the end of each section";
}

// An installed copy's first save goes to a configuration folder not made yet.
TEST_F(SettingsFileTest, TheFirstSaveMakesTheSettingsFolder) {
  // Two folder levels are missing; the save must create both.
  const QString nested = dir.path(QStringLiteral("config/vigilor/vigilor.ini"));
  SettingsFile firstRun(nested, QStringLiteral("/prog"), secrets, ui);
  ASSERT_TRUE(firstRun.save(settings, panel));
  EXPECT_EQ(test::TempDir::readBytes(nested).count('='), 113);
  EXPECT_TRUE(ui.messages.isEmpty());
}

// An administrator's install: users may not write the program folder, but the
// settings file there is theirs to change.
TEST_F(SettingsFileTest, AWritableFileInAFolderTakingNoNewFilesIsSavedInPlace) {
  // The folder is locked against new files while the file itself stays writable. The save then
  // runs unprivileged.
  write("[Vigilor]\nSnapNumber=3\n");
  load();
  settings.SnapNumber = 9;
  test::lockFolderAroundWritableFile(dir.path(), path);

  // runUnprivileged returns the lambda's result: 0 when save succeeded.
  const int saved = test::runUnprivileged([&] { return file.save(settings, panel) ? 0 : 1; });

  // The folder is unlocked before any check so the temporary folder can still be removed.
  test::unlockFolder(dir.path());
  EXPECT_EQ(saved, 0);
  EXPECT_TRUE(ui.messages.isEmpty());
  load();
  EXPECT_EQ(settings.SnapNumber, 9);
  // Only vigilor.ini is in the folder, so the save left no temporary or backup file beside it.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
            QStringList{QStringLiteral("vigilor.ini")});
}

// What is written must read back as the same value at the next start.
TEST_F(SettingsFileTest, UnsignedValuesAreWrittenAsTheSignedNumberTheReaderTakes) {
  // Each Fps value must be written as the signed number load reads back: 0x80000000 as -2147483648
  // and 0xFFFFFFFF as -1.
  struct Case {
    std::uint32_t fps;
    const char* line;
  };
  for (const Case& c : {Case{15, "Fps=15"}, Case{0, "Fps=0"}, Case{0xFFFFFFFFu, "Fps=-1"},
                        Case{0x80000000u, "Fps=-2147483648"}}) {
    settings.Fps = c.fps;
    ASSERT_TRUE(file.save(settings, panel));
    EXPECT_TRUE(saved().contains(QByteArray(c.line) + '\n')) << c.line;
    // Setting 7 before loading proves the value checked next came from the file.
    settings.Fps = 7;
    load();
    EXPECT_EQ(settings.Fps, c.fps) << c.line;
  }
}

// 100000 patterned bytes, an unreadable Sensitivity and a 3,000,000-byte line come before valid
// keys. Sensitivity keeps 80, and SnapNumber and Fps are still read.
TEST_F(SettingsFileTest, GarbageGivesDefaultsAndKeysAfterABadOneStillRead) {
  QByteArray garbage;
  for (int i = 0; i < 100000; ++i) {
    // Each byte is (i * 31) mod 256, covering every byte value.
    garbage.append(static_cast<char>((i * 31) % 256));
  }
  write(garbage + "\n[Vigilor]\nSensitivity=\xFF\xFE\nSnapNumber=12\n" +
        QByteArray(3'000'000, 'z') + "\n[Video]\nFps=30\n");
  load();
  EXPECT_EQ(settings.ChangeThreshold, 80);
  EXPECT_EQ(settings.SnapNumber, 12);
  EXPECT_EQ(settings.Fps, 30u);
}

// SettingsFilePath swaps the extension for .ini, or adds .ini when there is none.
TEST(SettingsFilePathTest, ReplacesTheExtension) {
  EXPECT_EQ(SettingsFilePath(QStringLiteral("/opt/cam/vigilor")),
            QStringLiteral("/opt/cam/vigilor.ini"));
  EXPECT_EQ(SettingsFilePath(QStringLiteral("/opt/cam/watch.bin")),
            QStringLiteral("/opt/cam/watch.ini"));
}

}  // namespace
}  // namespace vigilor

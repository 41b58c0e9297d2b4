/*
 * Loads and saves the Settings struct through one table, kKeys, which pairs each section and key
 * with an Encoding and, where there is one, a pointer to the member it fills. load starts from
 * defaults and reads the file through IniFile and Reader. It fills the members, the SourcePanel
 * and the secrets held in the keyring. save rereads the file so that lines outside the table
 * survive, sets each key in table order, moves passwords and tokens to the SecretStore, and
 * commits through QSaveFile. Network cameras are handled apart from the table, and load lists them
 * in the panel before any row is chosen.
 */
#include "SettingsFile.h"

#include "ByteText.h"
#include "FilePaths.h"
#include "IniFile.h"
#include "NumberText.h"
#include "PasswordCodec.h"
#include "SecretStore.h"
#include "Ui.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <array>
#include <variant>

namespace vigilor {

namespace {

// Selects how a key's text maps to its member in both load and save. It also fixes which
// member-pointer type the table entry must hold: kStyleBits needs a std::uint8_t member and
// kPassword a QString one.
enum class Encoding {
  kInteger = 1,
  kUnsigned,
  kBoolean,
  kInvertedBoolean,
  kString,
  kColour,
  kStyleBits,
  kPassword,
  kBodyText,
  kPanelAuto,
  kPanelItem,
  kPanelAspect,
  kNetworkCameras,  // the [Network] section's numbered keys
  kKeyringOnly      // no key in the file: the keyring holds the value
};

using Member =
    std::variant<std::monostate, bool Settings::*, std::int32_t Settings::*,
                 std::uint32_t Settings::*, std::uint8_t Settings::*, QString Settings::*>;

// One table row; member is std::monostate for the panel keys and the Network row, which touch no
// Settings field.
struct Key {
  const char* section;
  const char* name;
  Encoding encoding;
  Member member;
};

// The keys in the order they are written; a new file lists them this way.
// Keys added since the first 70 go into sections of their own after [Auto],
// or at the end of their own section, so older files keep their layout.
const std::array<Key, 115> kKeys{{
    {"Vigilor", "Motion", Encoding::kInvertedBoolean, &Settings::MotionEnabled},
    {"Vigilor", "SnapFile", Encoding::kString, &Settings::SnapFile},
    {"Vigilor", "SnapNumber", Encoding::kInteger, &Settings::SnapNumber},
    {"Vigilor", "LastSaved", Encoding::kString, &Settings::LastSnapshotPath},
    {"Vigilor", "Sensitivity", Encoding::kInteger, &Settings::ChangeThreshold},
    {"Motion", "BeforeSnapDelayTime", Encoding::kInteger, &Settings::SnapshotDelayMs},
    {"Motion", "AfterSnap", Encoding::kInteger, &Settings::SnapshotHoldSeconds},
    {"Motion", "IncSnap", Encoding::kBoolean, &Settings::IncrementSnap},
    {"Motion", "DateTime", Encoding::kBoolean, &Settings::DateTimeSnap},
    {"Motion", "Overlay", Encoding::kString, &Settings::SnapOverlayFormat},
    {"TimeLine", "Colour", Encoding::kColour, &Settings::OverlayTextColour},
    {"TimeLine", "BackColour", Encoding::kColour, &Settings::OverlayBackColour},
    {"TimeLine", "FontName", Encoding::kString, &Settings::OverlayFontName},
    {"TimeLine", "FontSize", Encoding::kInteger, &Settings::OverlayFontSize},
    {"TimeLine", "FontStyle", Encoding::kStyleBits, &Settings::OverlayFontStyle},
    {"TimeLine", "Transp", Encoding::kBoolean, &Settings::OverlayTransparent},
    {"Motion", "UseOv", Encoding::kBoolean, &Settings::UseSnapOverlay},
    {"Motion", "UseManOv", Encoding::kBoolean, &Settings::UseManualSnapOverlay},
    {"Extras", "Siren", Encoding::kBoolean, &Settings::UseSiren},
    {"Extras", "UserSound", Encoding::kBoolean, &Settings::UseUserSound},
    {"Extras", "Sound", Encoding::kString, &Settings::SoundFile},
    {"Extras", "AppFile", Encoding::kString, &Settings::LaunchProgramFile},
    {"Extras", "EnableApp", Encoding::kBoolean, &Settings::LaunchProgramEnabled},
    {"Extras", "ShowFrames", Encoding::kBoolean, &Settings::ShowFrameCounter},
    {"Extras", "Debug", Encoding::kBoolean, &Settings::DebugMode},
    {"Motion", "X1", Encoding::kInteger, &Settings::AreaX1},
    {"Motion", "X2", Encoding::kInteger, &Settings::AreaX2},
    {"Motion", "Y1", Encoding::kInteger, &Settings::AreaY1},
    {"Motion", "Y2", Encoding::kInteger, &Settings::AreaY2},
    {"Motion", "OvX", Encoding::kInteger, &Settings::OverlayX},
    {"Motion", "OvY", Encoding::kInteger, &Settings::OverlayY},
    {"Video", "PauseVid", Encoding::kBoolean, &Settings::PauseVideo},
    {"Video", "VidFile", Encoding::kString, &Settings::VideoFile},
    {"Video", "Delay", Encoding::kInteger, &Settings::VideoTailSeconds},
    {"Video", "Comp", Encoding::kBoolean, &Settings::VideoCompression},
    {"Video", "VidOverlay", Encoding::kString, &Settings::VideoOverlayFormat},
    {"Video", "UseVidOv", Encoding::kBoolean, &Settings::UseVideoOverlay},
    {"Video", "VideoManual", Encoding::kBoolean, &Settings::UseManualVideoOverlay},
    {"Video", "Fps", Encoding::kUnsigned, &Settings::Fps},
    {"Video", "ViewAll", Encoding::kBoolean, &Settings::BrowseAllMedia},
    {"Email", "WaitValue", Encoding::kInteger, &Settings::EmailWaitMinutes},
    {"Email", "MaxValue", Encoding::kInteger, &Settings::EmailMaxPerDay},
    {"Email", "Max", Encoding::kBoolean, &Settings::EmailLimitDaily},
    {"Email", "Login", Encoding::kBoolean, &Settings::EmailLogin},
    {"Email", "Server", Encoding::kString, &Settings::EmailServer},
    {"Email", "User", Encoding::kString, &Settings::EmailUser},
    {"Email", "Pass", Encoding::kPassword, &Settings::EmailPassword},
    {"Email", "To", Encoding::kString, &Settings::EmailTo},
    {"Email", "From", Encoding::kString, &Settings::EmailFrom},
    {"Email", "Subject", Encoding::kString, &Settings::EmailSubject},
    {"Email", "Body", Encoding::kBodyText, &Settings::EmailBody},
    {"Email", "Attach", Encoding::kBoolean, &Settings::EmailAttach},
    {"Email", "Rem", Encoding::kBoolean, &Settings::EmailRememberPassword},
    {"Email", "1st", Encoding::kBoolean, &Settings::EmailFirstOnly},
    {"Email", "Wait", Encoding::kBoolean, &Settings::EmailWait},
    {"Email", "CertSha256", Encoding::kString, &Settings::EmailCertSha256},
    {"FTP", "FTP", Encoding::kBoolean, &Settings::FtpEnabled},
    {"FTP", "Server", Encoding::kString, &Settings::FtpServer},
    {"FTP", "User", Encoding::kString, &Settings::FtpUser},
    {"FTP", "Pass", Encoding::kPassword, &Settings::FtpPassword},
    {"FTP", "Directory", Encoding::kString, &Settings::FtpDirectory},
    {"FTP", "Every", Encoding::kBoolean, &Settings::FtpEvery},
    {"FTP", "Rem", Encoding::kBoolean, &Settings::FtpRememberPassword},
    {"FTP", "Inhibit", Encoding::kInteger, &Settings::FtpInhibitSeconds},
    {"FTP", "OverWrite", Encoding::kBoolean, &Settings::FtpOverwrite},
    {"FTP", "CertSha256", Encoding::kString, &Settings::FtpCertSha256},
    {"Source", "Auto", Encoding::kPanelAuto, {}},
    {"Source", "Item", Encoding::kPanelItem, {}},
    {"Source", "Aspect", Encoding::kPanelAspect, {}},
    {"Auto", "Snap", Encoding::kBoolean, &Settings::AutoSnap},
    {"Auto", "Video", Encoding::kBoolean, &Settings::AutoVideo},
    {"Auto", "Email", Encoding::kBoolean, &Settings::AutoEmail},
    {"Camera", "Reconnect", Encoding::kBoolean, &Settings::Reconnect},
    {"Camera", "LostEmail", Encoding::kBoolean, &Settings::LostEmail},
    {"Camera", "StallSeconds", Encoding::kInteger, &Settings::StallSeconds},
    {"Camera", "Name", Encoding::kString, &Settings::CameraName},
    {"Recording", "ClipPerEvent", Encoding::kBoolean, &Settings::ClipPerEvent},
    {"Recording", "PreSeconds", Encoding::kInteger, &Settings::PreSeconds},
    {"Recording", "LastVideo", Encoding::kString, &Settings::LastVideo},
    {"Recording", "Codec", Encoding::kString, &Settings::VideoCodecChoice},
    {"Recording", "Quality", Encoding::kInteger, &Settings::VideoQuality},
    {"Recording", "AskCodec", Encoding::kBoolean, &Settings::AskCodec},
    {"Storage", "Guard", Encoding::kBoolean, &Settings::StorageGuard},
    {"Storage", "KeepFreeMB", Encoding::kInteger, &Settings::KeepFreeMB},
    {"Storage", "MaxTotalMB", Encoding::kInteger, &Settings::MaxTotalMB},
    {"Storage", "MaxAgeDays", Encoding::kInteger, &Settings::MaxAgeDays},
    {"Notify", "Ntfy", Encoding::kBoolean, &Settings::Ntfy},
    {"Notify", "NtfyUrl", Encoding::kString, &Settings::NtfyUrl},
    {"Notify", "Telegram", Encoding::kBoolean, &Settings::Telegram},
    {"Notify", "TelegramChat", Encoding::kString, &Settings::TelegramChat},
    {"Notify", "TelegramApi", Encoding::kString, &Settings::TelegramApi},
    {"Notify", "Hook", Encoding::kBoolean, &Settings::Hook},
    {"Notify", "HookUrl", Encoding::kString, &Settings::HookUrl},
    {"Notify", "Cooldown", Encoding::kInteger, &Settings::NotifyCooldown},
    {"Notify", "Remember", Encoding::kBoolean, &Settings::NotifyRemember},
    {"Detect", "LightPercent", Encoding::kInteger, &Settings::LightPercent},
    {"Detect", "MinFrames", Encoding::kInteger, &Settings::MinFrames},
    {"Detect", "Despeckle", Encoding::kBoolean, &Settings::Despeckle},
    {"Network", "Count", Encoding::kNetworkCameras, {}},
    {"Schedule", "Enabled", Encoding::kBoolean, &Settings::ScheduleEnabled},
    {"Schedule", "Mon", Encoding::kString, &Settings::ScheduleMon},
    {"Schedule", "Tue", Encoding::kString, &Settings::ScheduleTue},
    {"Schedule", "Wed", Encoding::kString, &Settings::ScheduleWed},
    {"Schedule", "Thu", Encoding::kString, &Settings::ScheduleThu},
    {"Schedule", "Fri", Encoding::kString, &Settings::ScheduleFri},
    {"Schedule", "Sat", Encoding::kString, &Settings::ScheduleSat},
    {"Schedule", "Sun", Encoding::kString, &Settings::ScheduleSun},
    {"MQTT", "Enabled", Encoding::kBoolean, &Settings::Mqtt},
    {"MQTT", "Server", Encoding::kString, &Settings::MqttServer},
    {"MQTT", "TLS", Encoding::kBoolean, &Settings::MqttTls},
    {"MQTT", "User", Encoding::kString, &Settings::MqttUser},
    {"MQTT", "Topic", Encoding::kString, &Settings::MqttTopic},
    {"MQTT", "Discovery", Encoding::kBoolean, &Settings::MqttDiscovery},
    {"MQTT", "Pass", Encoding::kKeyringOnly, &Settings::MqttPassword},
    {"MQTT", "CertSha256", Encoding::kString, &Settings::MqttCertSha256},
}};

// Secrets that have no key in the file at all: the keyring holds them while
// NotifyRemember is set, otherwise they last for the run.
struct KeyringOnly {
  const char* entry;
  QString Settings::*member;
};
// Each token is read whenever the keyring has it, but save keeps it only while NotifyRemember is
// set and otherwise removes it.
const std::array<KeyringOnly, 3> kTokens{{
    {"Notify/NtfyToken", &Settings::NtfyToken},
    {"Notify/TelegramToken", &Settings::TelegramToken},
    {"Notify/HookToken", &Settings::HookToken},
}};

// The row's member must be a T pointer, or std::get throws std::bad_variant_access; a table entry
// with the wrong Encoding therefore fails at run time, not at compile time.
template <typename T>
T& field(Settings& settings, const Key& key) {
  return settings.*std::get<T Settings::*>(key.member);
}

template <typename T>
const T& field(const Settings& settings, const Key& key) {
  return settings.*std::get<T Settings::*>(key.member);
}

bool rememberFlag(const Settings& settings, const Key& key) {
  // Tells the two kPassword rows apart by member address: EmailPassword uses its own remember
  // flag, and any other kPassword row uses FtpRememberPassword.
  return &field<QString>(settings, key) == &settings.EmailPassword ? settings.EmailRememberPassword
                                                                   : settings.FtpRememberPassword;
}

// Keeps `secret` in the keyring under `entry` when asked to and there is one,
// else removes the entry; a failed write's reason is added to `errors`.
void keepInKeyring(SecretStore& secrets, const QString& entry, const QString& secret, bool keep,
                   QStringList& errors) {
  // An empty secret removes the entry, so clearing a password also drops the stored one; the
  // result of remove is not checked.
  if (!keep || secret.isEmpty()) {
    secrets.remove(entry);
  } else if (const QString error = secrets.write(entry, secret); !error.isEmpty()) {
    errors << error;
  }
}

QString keyringEntry(const Key& key) {
  // For the MQTT Pass row this gives "MQTT/Pass".
  return QLatin1String(key.section) + QLatin1Char('/') + QLatin1String(key.name);
}

// Booleans are written as "1" or "0", which Reader::boolean reads back through integerFromText.
QString boolText(bool value) { return value ? QStringLiteral("1") : QStringLiteral("0"); }

// Read-only view of one IniFile's values, converting in a chain: boolean uses integer, and integer
// uses text. A missing key, or text that integerFromText refuses, gives nothing at each step. Any
// nonzero number counts as true, so "2" reads true and "yes" keeps the default.
class Reader {
 public:
  explicit Reader(const IniFile& file) : file_(file) {}

  std::optional<QString> text(const Key& key) const {
    const auto value = file_.value(key.section, key.name);
    if (!value) {
      return std::nullopt;
    }
    return textFromBytes(QByteArray::fromStdString(*value));
  }
  // Raw bytes with no text decoding, empty when the key is missing; the complemented passwords are
  // read this way.
  QByteArray bytes(const Key& key) const {
    return QByteArray::fromStdString(file_.value(key.section, key.name).value_or(std::string()));
  }
  std::optional<std::int32_t> integer(const Key& key) const {
    const auto value = text(key);
    return value ? integerFromText(*value) : std::nullopt;
  }
  std::optional<bool> boolean(const Key& key) const {
    const auto value = integer(key);
    return value ? std::optional<bool>(*value != 0) : std::nullopt;
  }

 private:
  const IniFile& file_;
};

constexpr char kNetwork[] = "Network";
// More than anyone watches from one PC; a larger Count is a damaged file.
constexpr std::int32_t kMaxNetworkCameras = 64;

// ("Name", 3) gives "Name3".
std::string numbered(const char* key, std::size_t n) { return key + std::to_string(n); }

QString networkValue(const IniFile& file, const std::string& key) {
  // A missing key reads as empty text, so an absent Address<n> skips that camera.
  return textFromBytes(QByteArray::fromStdString(file.value(kNetwork, key).value_or("")));
}

// How many cameras the section lists, within what one PC can watch.
std::size_t networkCount(const IniFile& file) {
  // A missing or unreadable Count counts as 0, "-5" also as 0, and "500" as 64.
  return static_cast<std::size_t>(
      std::clamp(integerFromText(networkValue(file, "Count")).value_or(0), 0, kMaxNetworkCameras));
}

// [Network]: Count, then Name<n>, Address<n>, User<n>, Transport<n>,
// Detect<n> (the detection stream's address, often empty) and CertSha256<n>
// (a pinned certificate, mostly empty) for n from 1. A camera without a name or
// address is skipped; an unknown transport is TCP.
std::vector<NetworkCamera> readNetworkCameras(const IniFile& file) {
  const auto text = [&file](const std::string& key) { return networkValue(file, key); };
  const std::size_t count = networkCount(file);
  std::vector<NetworkCamera> cameras;
  for (std::size_t n = 1; n <= count; ++n) {
    NetworkCamera camera;
    // Names are trimmed and compared without case below; addresses and users are taken as written.
    camera.name = text(numbered("Name", n)).trimmed();
    camera.address = text(numbered("Address", n));
    camera.user = text(numbered("User", n));
    camera.transport =
        transportFromKey(text(numbered("Transport", n))).value_or(CameraTransport::kTcp);
    camera.detectAddress = text(numbered("Detect", n));
    camera.certSha256 = text(numbered("CertSha256", n)).trimmed();
    // Checked only against cameras already accepted. Of two rows named "Door" and "door", the
    // lower number wins, and skipped rows leave no gaps in the list.
    const bool duplicate = std::any_of(cameras.begin(), cameras.end(), [&](const auto& other) {
      return other.name.compare(camera.name, Qt::CaseInsensitive) == 0;
    });
    if (!camera.name.isEmpty() && !camera.address.isEmpty() && !duplicate) {
      cameras.push_back(camera);
    }
  }
  return cameras;
}

void writeNetworkCameras(IniFile& file, const std::vector<NetworkCamera>& cameras) {
  const auto write = [&file](const std::string& key, const QString& value) {
    file.setValue(kNetwork, key, bytesFromText(value).toStdString());
  };
  // Taken before Count is rewritten, so the old count decides which trailing keys to remove.
  const std::size_t before = networkCount(file);
  // With a Count key present, an empty list still writes Count=0 and removes every camera's keys
  // below.
  if (cameras.empty() && !file.value(kNetwork, "Count")) {
    return;  // a file of a PC without network cameras keeps its layout
  }
  // New keys are appended at the section's end in this order, so a new section reads Count, Name1,
  // Address1 and so on.
  write("Count", QString::number(cameras.size()));
  std::size_t n = 1;
  for (const NetworkCamera& camera : cameras) {
    write(numbered("Name", n), camera.name);
    write(numbered("Address", n), camera.address);
    write(numbered("User", n), camera.user);
    write(numbered("Transport", n), transportKey(camera.transport));
    write(numbered("Detect", n), camera.detectAddress);
    write(numbered("CertSha256", n), camera.certSha256);
    ++n;
  }
  // A removed camera's keys go with it.
  for (; n <= before; ++n) {
    // removeValue drops only the first line of each key, so a key written twice keeps its second
    // copy.
    for (const char* key : {"Name", "Address", "User", "Transport", "Detect", "CertSha256"}) {
      file.removeValue(kNetwork, numbered(key, n));
    }
  }
}

// A missing or unreadable file gives an empty IniFile. load then keeps every default, and save
// writes a new file in table order with "\n" line breaks.
IniFile readIniFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    return {};
  }
  return IniFile::parse(file.readAll().toStdString());
}

}  // namespace

// "/opt/v/vigilor" gives "/opt/v/vigilor.ini", and "/opt/v/vigilor.exe" gives the same.
QString SettingsFilePath(const QString& executablePath) {
  return ReplaceExtension(executablePath, QStringLiteral(".ini"));
}

QString encodeBodyText(const QString& body) {
  QString stored = body;
  // Pairs go first, because replacing \n first would leave a stray \r before each marker.
  // "a\r\nb\nc" becomes "a%!%b%!%c".
  stored.replace(QStringLiteral("\r\n"), QStringLiteral("%!%"));
  // A bare line feed (typed on this system) would otherwise be lost.
  stored.replace(QLatin1Char('\n'), QStringLiteral("%!%"));
  return stored;
}

QString decodeBodyText(const QString& stored) {
  QString body = stored;
  // Every marker comes back as \r\n, so a body typed with bare \n breaks returns with \r\n breaks.
  body.replace(QStringLiteral("%!%"), QStringLiteral("\r\n"));
  return body;
}

// secrets and ui are kept as references and must outlive this object; filesFolder only supplies
// the default snapshot and video paths in load.
SettingsFile::SettingsFile(QString filePath, QString filesFolder, SecretStore& secrets, Ui& ui)
    : filePath_(std::move(filePath)),
      filesFolder_(std::move(filesFolder)),
      secrets_(secrets),
      ui_(ui) {}

QString SettingsFile::secretEntry(const char* section) {
  // "Email" gives "Email/Pass", the same form keyringEntry builds for the MQTT row.
  return QLatin1String(section) + QStringLiteral("/Pass");
}

QString SettingsFile::cameraSecretEntry(const QString& cameraName) {
  return QStringLiteral("Camera/") + cameraName;
}

void SettingsFile::load(Settings& settings, SourcePanel& panel) const {
  // Reset first, so a key missing from the file takes its default rather than the value it had
  // before this call.
  settings = Settings();
  // A folder "/data" gives "/data/untitled.jpg", which also serves as the last snapshot until the
  // file says otherwise.
  settings.SnapFile = filesFolder_ + QStringLiteral("/untitled.jpg");
  settings.LastSnapshotPath = settings.SnapFile;
  settings.VideoFile = filesFolder_ + QStringLiteral("/untitled.avi");

  const IniFile file = readIniFile(filePath_);
  const Reader read(file);
  // Cameras come first: their passwords are read from the keyring by name, and the panel lists
  // them before the Item row below picks a row by number.
  settings.NetworkCameras = readNetworkCameras(file);
  for (NetworkCamera& camera : settings.NetworkCameras) {
    // A camera with no keyring entry gets an empty password.
    camera.password = secrets_.read(cameraSecretEntry(camera.name)).secret.value_or(QString());
  }
  panel.listNetworkCameras(settings.NetworkCameras);
  for (const Key& key : kKeys) {
    switch (key.encoding) {
      case Encoding::kInteger:
        // An absent or unreadable value leaves the default in place.
        field<std::int32_t>(settings, key) =
            read.integer(key).value_or(field<std::int32_t>(settings, key));
        break;
      case Encoding::kUnsigned:
        // The signed number is cast back, so "-1" gives 4294967295; an unreadable value leaves the
        // default.
        if (const auto value = read.integer(key)) {
          field<std::uint32_t>(settings, key) = static_cast<std::uint32_t>(*value);
        }
        break;
      case Encoding::kBoolean:
      case Encoding::kInvertedBoolean:
        field<bool>(settings, key) = read.boolean(key).value_or(field<bool>(settings, key));
        break;
      case Encoding::kString:
      case Encoding::kBodyText:
        // A key that is present but empty does replace the default: "Subject=" loads an empty
        // subject.
        field<QString>(settings, key) = read.text(key).value_or(field<QString>(settings, key));
        break;
      case Encoding::kColour:
        // A present but unreadable colour keeps the default; colourFromText decides what reads.
        if (const auto value = read.text(key)) {
          field<std::uint32_t>(settings, key) =
              colourFromText(*value).value_or(field<std::uint32_t>(settings, key));
        }
        break;
      case Encoding::kStyleBits:
        if (const auto value = read.integer(key)) {
          // Only the low 8 bits are kept: 257 gives style 1, kFontBold.
          field<std::uint8_t>(settings, key) = static_cast<std::uint8_t>(*value & 0xFF);
        }
        break;
      case Encoding::kPassword: {
        // A keyring entry wins; otherwise an older file may hold the
        // password in complemented form.
        const SecretStore::ReadResult stored = secrets_.read(secretEntry(key.section));
        if (stored.secret) {
          field<QString>(settings, key) = *stored.secret;
        } else {
          // The complement is taken on the raw bytes before textFromBytes; with no key in the file
          // the password is empty.
          field<QString>(settings, key) = textFromBytes(ComplementBytes(read.bytes(key)));
        }
        break;
      }
      case Encoding::kPanelAuto:
        // Missing keys give unchecked boxes and item -1, which selects no row.
        panel.setSourceAuto(read.boolean(key).value_or(false));
        break;
      case Encoding::kPanelItem:
        panel.setSourceItem(read.integer(key).value_or(-1));
        break;
      case Encoding::kPanelAspect:
        panel.setSourceAspect(read.boolean(key).value_or(false));
        break;
      case Encoding::kNetworkCameras:
        break;  // read first, so the source list holds them before its row is chosen
      case Encoding::kKeyringOnly:
        // No keyring entry gives an empty password.
        field<QString>(settings, key) = secrets_.read(keyringEntry(key)).secret.value_or(QString());
        break;
    }
  }
  for (const KeyringOnly& token : kTokens) {
    // Absent tokens keep their defaults, which are empty.
    if (const auto stored = secrets_.read(QLatin1String(token.entry)).secret) {
      settings.*token.member = *stored;
    }
  }
  // The camera is found by its name, wherever the list now shows it.
  if (!settings.CameraName.isEmpty()) {
    // The result is ignored: if no row has the name, the row chosen from Item stays.
    panel.selectSourceNamed(settings.CameraName);
  }
  // A hand-edited file may hold what the Motion page cannot offer (up to
  // 100 comparisons, 25 s).
  settings.LightPercent = std::clamp(settings.LightPercent, 0, 100);
  settings.MinFrames = std::clamp(settings.MinFrames, 1, 100);
}

bool SettingsFile::save(const Settings& settings, const SourcePanel& panel) const {
  // Rereading the current file keeps comments, unknown keys and layout; only the table's keys
  // change.
  IniFile file = readIniFile(filePath_);
  QStringList keyringErrors;
  for (const Key& key : kKeys) {
    QString value;
    switch (key.encoding) {
      case Encoding::kInteger:
        value = QString::number(field<std::int32_t>(settings, key));
        break;
      case Encoding::kUnsigned:
        // Written as the signed number the reader takes back: 4294967295
        // would be refused at the next start, "-1" gives the same bits.
        value = QString::number(static_cast<std::int32_t>(field<std::uint32_t>(settings, key)));
        break;
      case Encoding::kBoolean:
        value = boolText(field<bool>(settings, key));
        break;
      case Encoding::kInvertedBoolean:
        value = boolText(!field<bool>(settings, key));
        break;
      case Encoding::kString:
        // Strings are written as they are; IniFile quotes one with surrounding blanks or quotes,
        // so it reads back the same.
        value = field<QString>(settings, key);
        break;
      case Encoding::kBodyText:
        value = encodeBodyText(field<QString>(settings, key));
        break;
      case Encoding::kColour:
        value = colourToText(field<std::uint32_t>(settings, key));
        break;
      case Encoding::kStyleBits:
        // Written as 0 to 255, the range the loader's mask keeps.
        value = QString::number(field<std::uint8_t>(settings, key));
        break;
      case Encoding::kPassword: {
        // The file never holds a password; the keyring does, when asked to.
        keepInKeyring(secrets_, secretEntry(key.section), field<QString>(settings, key),
                      rememberFlag(settings, key), keyringErrors);
        // This is break, not continue: the row still reaches setValue below with value left empty,
        // replacing what the file held under that key.
        break;
      }
      case Encoding::kPanelAuto:
        value = boolText(panel.sourceAuto());
        break;
      case Encoding::kPanelItem:
        // -1 is written when no row is chosen, and load passes it back unchanged.
        value = QString::number(panel.sourceItem());
        break;
      case Encoding::kPanelAspect:
        value = boolText(panel.sourceAspect());
        break;
      case Encoding::kNetworkCameras:
        writeNetworkCameras(file, settings.NetworkCameras);
        // continue skips the setValue below, because the cameras' keys were already written.
        continue;
      case Encoding::kKeyringOnly:
        // Kept whenever it is non-empty, with no remember flag; an empty value removes the entry.
        keepInKeyring(secrets_, keyringEntry(key), field<QString>(settings, key), true,
                      keyringErrors);
        continue;
    }
    // Every other row arrives here; setValue adds the key where it is missing and otherwise
    // changes only its value.
    file.setValue(key.section, key.name, bytesFromText(value).toStdString());
  }
  for (const KeyringOnly& token : kTokens) {
    keepInKeyring(secrets_, QLatin1String(token.entry), settings.*token.member,
                  settings.NotifyRemember, keyringErrors);
  }

  if (!keyringErrors.isEmpty()) {
    // Only the first error is shown, once for all failed writes, and saving goes on.
    ui_.showMessage(QStringLiteral("The password could not be stored in the desktop keyring, so it "
                                   "will not be remembered. It was not written to the settings "
                                   "file.\r\n\r\n") +
                    keyringErrors.constFirst());
  }

  // A rename would replace a read-only file, so refuse it as a direct write
  // would. The owner's bit is what marks it, whoever runs the program.
  const QFileInfo existing(filePath_);
  const bool readOnly = existing.exists() && !existing.permission(QFileDevice::WriteOwner);
  // The user's configuration folder may not exist yet on a first run.
  QDir().mkpath(existing.absolutePath());
  QSaveFile out(filePath_);
  // A program folder users may not write can still hold a settings file they
  // may: then the file is rewritten where it stands.
  out.setDirectWriteFallback(true);
  const QByteArray bytes = QByteArray::fromStdString(file.serialize());
  // Short-circuit order: a read-only file is never opened, and commit runs only after every byte
  // was written.
  const bool saved = !readOnly && out.open(QIODevice::WriteOnly) &&
                     out.write(bytes) == bytes.size() && out.commit();
  if (!saved) {
    ui_.showMessage(
        QStringLiteral("Unable to save configuration file. The disc may be write-protected."));
  }
  // When this is false, the message has already been shown.
  return saved;
}

}  // namespace vigilor

#pragma once

#include "ColourNames.h"
#include "NetworkCamera.h"

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace vigilor {

// Font style bits of the overlay.
enum FontStyleBits : std::uint8_t {
  kFontBold = 1,
  kFontItalic = 2,
  kFontUnderline = 4,
  kFontStrikeOut = 8,
};

// Every persisted option. The defaults that depend on the program folder are
// filled in by loadSettings. The device-panel values (auto open, device index,
// aspect) are held by the main window's controls, see SourcePanel.
struct Settings {
  // CamelCase like the settings file's keys, which these fields are stored under.
  // NOLINTBEGIN(readability-identifier-naming)
  bool MotionEnabled = false;  // stored inverted under "Motion"
  QString SnapFile;
  std::int32_t SnapNumber = 0;
  QString LastSnapshotPath;
  std::int32_t ChangeThreshold = 80;

  std::int32_t SnapshotDelayMs = 100;     // ms
  std::int32_t SnapshotHoldSeconds = 10;  // s
  bool IncrementSnap = false;
  bool DateTimeSnap = false;
  QString SnapOverlayFormat = QStringLiteral(" dd.mm.yyyy  hh:mm:ss ");

  ColourValue OverlayTextColour = kClWhite;
  ColourValue OverlayBackColour = kClBlue;
  QString OverlayFontName = QStringLiteral("MS Sans Serif");
  std::int32_t OverlayFontSize = 10;  // points
  std::uint8_t OverlayFontStyle = 0;  // FontStyleBits
  bool OverlayTransparent = false;

  bool UseSnapOverlay = false;
  bool UseManualSnapOverlay = false;
  bool UseSiren = false;
  bool UseUserSound = false;
  QString SoundFile;
  QString LaunchProgramFile;
  bool LaunchProgramEnabled = false;
  bool ShowFrameCounter = true;
  bool DebugMode = false;

  std::int32_t AreaX1 = 0;
  std::int32_t AreaX2 = 319;
  std::int32_t AreaY1 = 0;
  std::int32_t AreaY2 = 239;
  std::int32_t OverlayX = 0;
  std::int32_t OverlayY = 0;

  bool PauseVideo = false;
  QString VideoFile;
  std::int32_t VideoTailSeconds = 10;  // s
  bool VideoCompression = false;
  QString VideoOverlayFormat = QStringLiteral(" dd.mmm.yyyy  hh:mm:ss ");
  bool UseVideoOverlay = false;
  bool UseManualVideoOverlay = false;
  std::uint32_t Fps = 15;
  bool BrowseAllMedia = false;

  std::int32_t EmailWaitMinutes = 5;
  std::int32_t EmailMaxPerDay = 5;
  bool EmailLimitDaily = true;
  bool EmailLogin = false;
  QString EmailServer;
  QString EmailUser;
  QString EmailPassword;
  QString EmailTo;
  QString EmailFrom;
  QString EmailSubject = QStringLiteral("E-mail from Vigilor");
  QString EmailBody;
  bool EmailAttach = false;
  bool EmailRememberPassword = false;
  bool EmailFirstOnly = true;
  bool EmailWait = false;
  // A server certificate trusted by its SHA-256 fingerprint, whoever issued
  // it: 64 hex digits, colons allowed; empty for none. Likewise for FTP and
  // MQTT.
  QString EmailCertSha256;

  bool FtpEnabled = false;
  QString FtpServer;
  QString FtpUser;
  QString FtpPassword;
  QString FtpDirectory;
  bool FtpEvery = false;
  bool FtpRememberPassword = false;
  std::int32_t FtpInhibitSeconds = 5;  // s
  bool FtpOverwrite = false;
  QString FtpCertSha256;

  bool AutoSnap = false;
  bool AutoVideo = false;
  bool AutoEmail = false;

  // Beyond the original keys: a lost camera is waited for and reopened.
  bool Reconnect = false;
  bool LostEmail = false;
  std::int32_t StallSeconds = 10;  // s without a picture that count as lost
  // [Camera] Name: the chosen camera, device or network camera, found by
  // this name when the list's order changes. Empty for none yet.
  QString CameraName;

  // Beyond the original keys: one file per motion event, and frames from
  // before the motion.
  bool ClipPerEvent = false;
  std::int32_t PreSeconds = 0;  // s, 0 to 10
  QString LastVideo;            // the last finished clip
  // The compression dialog's last answer, which it opens on next time:
  // "DIB ", "MJPG", "H264" or "COPY"; empty for none yet.
  QString VideoCodecChoice;
  std::int32_t VideoQuality = 75;  // 1 to 100
  // Whether each file built with compression on asks for it. Off, files
  // take the last answer above without a dialog, so a watcher started at
  // login records with nobody at the desk.
  bool AskCodec = true;

  // [Storage]: the oldest of our own snapshots and clips make room for the
  // newest. With Guard off nothing is ever deleted.
  bool StorageGuard = false;
  std::int32_t KeepFreeMB = 2048;  // MiB kept free on each disk we write to
  std::int32_t MaxTotalMB = 0;     // MiB our files may take together, 0: no cap
  std::int32_t MaxAgeDays = 0;     // days a file of ours is kept, 0: no limit

  // [Notify]: the snapshot sent to the owner's phone. The tokens are never
  // written to the file; with NotifyRemember they are kept in the keyring.
  bool Ntfy = false;
  QString NtfyUrl;
  bool Telegram = false;
  QString TelegramChat;
  QString TelegramApi = QStringLiteral("https://api.telegram.org");
  bool Hook = false;
  QString HookUrl;
  std::int32_t NotifyCooldown = 60;  // s between two notifications of one channel
  bool NotifyRemember = false;
  QString NtfyToken;
  QString TelegramToken;
  QString HookToken;

  // [Detect]: rules against false alarms; the defaults compare as before.
  std::int32_t LightPercent = 0;  // % of the rectangle; a change over it is light, 0 is off
  std::int32_t MinFrames = 1;     // comparisons in a row with motion before any reaction
  bool Despeckle = false;         // changed pixels without a changed neighbour are ignored

  // [Network]: cameras reached by their address. Their passwords are never
  // written to the file: the keyring holds them as "Camera/<name>".
  std::vector<NetworkCamera> NetworkCameras;

  // [Schedule]: while ScheduleEnabled, the eye switch follows each day's
  // windows, "22:00-07:00,12:00-13:00" (empty: off all day). The text is kept
  // as written; the schedule reads it.
  bool ScheduleEnabled = false;
  QString ScheduleMon;
  QString ScheduleTue;
  QString ScheduleWed;
  QString ScheduleThu;
  QString ScheduleFri;
  QString ScheduleSat;
  QString ScheduleSun;

  // [MQTT]: the watcher's state published to a broker for the home. The
  // password is never written to the file: the keyring holds it as "MQTT/Pass".
  bool Mqtt = false;
  QString MqttServer;  // "host" or "host:port"
  bool MqttTls = false;
  QString MqttUser;
  QString MqttTopic;  // empty: "vigilor/" and the profile or host name
  bool MqttDiscovery = true;
  QString MqttPassword;
  QString MqttCertSha256;
  // NOLINTEND(readability-identifier-naming)
};

// The schedule's days as Qt counts them, Monday first: the settings key, the
// name the dialog shows, and the day's text in the settings.
struct ScheduleDay {
  const char* key;
  const char* name;
  QString Settings::*text;
};
inline constexpr std::array<ScheduleDay, 7> kScheduleDays{{
    {"Mon", "Monday", &Settings::ScheduleMon},
    {"Tue", "Tuesday", &Settings::ScheduleTue},
    {"Wed", "Wednesday", &Settings::ScheduleWed},
    {"Thu", "Thursday", &Settings::ScheduleThu},
    {"Fri", "Friday", &Settings::ScheduleFri},
    {"Sat", "Saturday", &Settings::ScheduleSat},
    {"Sun", "Sunday", &Settings::ScheduleSun},
}};

// The three device-panel controls that hold settings of their own.
class SourcePanel {
 public:
  virtual ~SourcePanel() = default;
  virtual bool sourceAuto() const = 0;
  virtual void setSourceAuto(bool checked) = 0;
  virtual int sourceItem() const = 0;  // -1 for none
  // An index outside the device list selects nothing.
  virtual void setSourceItem(int index) = 0;
  virtual bool sourceAspect() const = 0;
  virtual void setSourceAspect(bool checked) = 0;
  // The network cameras join the list after the devices, before a row is
  // chosen by its number.
  virtual void listNetworkCameras(const std::vector<NetworkCamera>& cameras) = 0;
  // Chooses the row called `name`; false, choosing nothing new, when no row is.
  virtual bool selectSourceNamed(const QString& name) = 0;
};

}  // namespace vigilor

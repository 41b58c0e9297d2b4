#pragma once

#include "RunState.h"
#include "Settings.h"
#include "StorageGuardView.h"

#include <QImage>
#include <QString>

#include <cstdint>

namespace vigilor {

// The main window's timers whose intervals the dialog sets when it hands its
// values over.
enum class ConfigTimer { kBeforeSnap = 1, kAfterSnapDelay, kFrames, kEmailWait, kFtp };

// The pages the Configure menu opens the dialog on.
enum class ConfigPage {
  kMotion = 1,
  kSnapshot,
  kVideo,
  kOverlays,
  kMessage,
  kServer,
  kFtp,
  kPhone,
  kExtras,
  kHome
};

// What the configuration dialog needs of the main window: the two records,
// the capture graph, and the few widgets it updates.
class ConfigHost {
 public:
  virtual ~ConfigHost() = default;
  virtual Settings& settings() = 0;
  virtual RunState& runState() = 0;
  virtual bool sourceActive() const = 0;
  virtual bool grabFrame(QImage& bitmap) = 0;
  // "Select this video source next time" on the source panel.
  virtual bool autoSourceChecked() const = 0;
  virtual void setStatusPathText(const QString& text) = 0;
  virtual void clearFrameCounter() = 0;
  virtual void setFrameCounterVisible(bool visible) = 0;
  virtual void setEmailButtonHint(const QString& hint) = 0;
  virtual void setTimerInterval(ConfigTimer timer, std::uint32_t intervalMs) = 0;
  // What the storage check last measured; nothing before the first check.
  virtual StorageUse storageUse() const { return {}; }
  // Asks for a check now, on the storage guard's worker; the dialog hears of
  // its figures through showStorageUse().
  virtual void measureStorage() {}
  // Whether the desktop starts this program (as its profile) at login.
  virtual bool startsAtLogin() const { return false; }
  // Writes or removes that autostart entry; a failure is told to the user.
  virtual void setStartAtLogin(bool start) { static_cast<void>(start); }
  // The broker topic used while the Home page leaves it empty.
  virtual QString defaultMqttTopic() const { return {}; }
  // The dialog has taken its values over (Apply, OK, closing).
  virtual void settingsApplied() {}
};

}  // namespace vigilor

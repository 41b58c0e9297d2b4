#pragma once

#include "CameraFailure.h"
#include "CameraWatchView.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <set>

namespace vigilor {

class Clock;
class Timer;
class VideoSource;
struct Settings;

// Keeps the open camera watched while Reconnect is set. A camera is lost when
// its graph fails or ends, when it leaves the device list, or when it
// delivers no picture for StallSeconds.
// Then the watch closes it and tries the same device again, found by its
// name in a fresh device list, after 1, 2, 4, 8 and 16 s and then every 30 s,
// until pictures flow again. Without Reconnect it only notices failures for
// the caller to handle as before.
//
// While it waits, the status bar carries the reason the last attempt
// failed; a reason that waiting cannot mend (a refused login, an address
// that is no stream, a refused transport, a codec nothing decodes) is also
// told in a box, once for each kind of reason in a wait.
class CameraWatch {
 public:
  // `checkTimer` looks at the picture count; `retryTimer` counts down to the
  // next attempt. Both belong to the main window, ticks are forwarded here.
  CameraWatch(const Settings& settings, VideoSource& source, Clock& clock, Timer& checkTimer,
              Timer& retryTimer, CameraWatchView& view);

  // The device called `deviceName` was opened: watch it from now on.
  void watch(const QString& deviceName);
  // The device called `deviceName` could not be opened at start (not there
  // yet, or not answering, for the reason `why`): wait for it as for a lost
  // one.
  void awaitMissing(const QString& deviceName, const CameraFailure& why = {});
  // The source was closed or replaced on purpose: nothing to watch.
  void stop();
  // The open graph failed for `why`. True when the watch takes over (the
  // camera is reconnected later); false when the caller handles the failure
  // itself.
  bool takeOverFailure(const CameraFailure& why = {});

  void onCheckTick();
  void onRetryTick();

  // The camera is lost and the watch waits for it.
  bool waiting() const { return phase_ == Phase::kLost || phase_ == Phase::kReturning; }

  // The delay before attempt `attempt` (0 for the first) after a loss.
  static std::uint32_t retryDelayMs(int attempt);
  // The status bar texts.
  static QString lostText(const QString& cameraName, const QDateTime& at);
  // With a reason: "Waiting for camera "X" since 22:49:15: the camera
  // refused the user name or password".
  static QString waitingText(const QString& cameraName, const QDateTime& since,
                             const QString& reason = {});
  static QString backText(const QString& cameraName, const QDateTime& at, std::int64_t lostSeconds);
  // The camera watched or awaited.
  const QString& cameraName() const { return deviceName_; }
  // Why the last attempt failed while the camera is awaited; empty when
  // none failed with a reason.
  const CameraFailure& lastFailure() const { return lastFailure_; }

  static constexpr std::uint32_t kWatchCheckMs = 1000;
  // While a reopened camera is awaited its first picture ends the wait soon.
  static constexpr std::uint32_t kReturnCheckMs = 250;

 private:
  enum class Phase { kInvalid = 0, kIdle, kWatching, kLost, kReturning };

  void lose(const CameraFailure& why);
  // Starts a wait: nothing told yet.
  void beginWait();
  // Says why an attempt failed, and tells a lasting reason not yet told.
  void noteFailure(const CameraFailure& why);
  // Boxes a lasting reason whose kind this wait has not told yet.
  void tellOnce(const CameraFailure& why);
  void scheduleRetry();
  void comeBack();
  // True once no picture came for StallSeconds, counted in check ticks.
  bool stalled(std::uint32_t checkMs);

  const Settings& settings_;
  VideoSource& source_;
  Clock& clock_;
  Timer& checkTimer_;
  Timer& retryTimer_;
  CameraWatchView& view_;
  Phase phase_ = Phase::kIdle;
  QString deviceName_;
  QDateTime lostAt_;
  CameraFailure lastFailure_;
  std::set<CameraFailure::Kind> told_;  // lasting reasons boxed in this wait
  int attempt_ = 0;
  std::uint64_t lastFrameCount_ = 0;
  std::uint32_t quietMs_ = 0;  // time since the picture count last moved
};

}  // namespace vigilor

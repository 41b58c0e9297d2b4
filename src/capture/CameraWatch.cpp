#include "CameraWatch.h"

#include "Clock.h"
#include "DateTimePattern.h"
#include "Settings.h"
#include "Timer.h"
#include "VideoSource.h"

#include <algorithm>

namespace vigilor {

namespace {

// The back-off: quick tries for a cable that is plugged straight back in,
// then a steady pace that costs nothing over a long outage.
constexpr std::uint32_t kFirstRetryMs = 1000;
constexpr int kDoublings = 4;  // 1, 2, 4, 8, 16 s
constexpr std::uint32_t kSteadyRetryMs = 30'000;
// How long a reopened camera may take to send its first picture when no
// stall limit is set.
constexpr std::uint32_t kDefaultReturnLimitMs = 10'000;

// StallSeconds in milliseconds, or `unset` when it is not positive.
std::uint32_t stallLimitMs(const Settings& settings, std::uint32_t unset) {
  if (settings.StallSeconds <= 0) {
    return unset;
  }
  return static_cast<std::uint32_t>(std::min(settings.StallSeconds, 24 * 3600)) * 1000;
}

// The system's long time format, as the status bar shows times.
QString timeText(const QDateTime& at) { return FormatDateTime(QStringLiteral("tt"), at); }

}  // namespace

CameraWatch::CameraWatch(const Settings& settings, VideoSource& source, Clock& clock,
                         Timer& checkTimer, Timer& retryTimer, CameraWatchView& view)
    : settings_(settings),
      source_(source),
      clock_(clock),
      checkTimer_(checkTimer),
      retryTimer_(retryTimer),
      view_(view) {}

std::uint32_t CameraWatch::retryDelayMs(int attempt) {
  if (attempt < 0) {
    return kFirstRetryMs;
  }
  return attempt <= kDoublings ? kFirstRetryMs << attempt : kSteadyRetryMs;
}

QString CameraWatch::lostText(const QString& cameraName, const QDateTime& at) {
  return QStringLiteral("Camera \"%1\" lost at %2 - waiting for it to return")
      .arg(cameraName, timeText(at));
}

QString CameraWatch::waitingText(const QString& cameraName, const QDateTime& since,
                                 const QString& reason) {
  QString text =
      QStringLiteral("Waiting for camera \"%1\" since %2").arg(cameraName, timeText(since));
  if (!reason.isEmpty()) {
    text += QStringLiteral(": ") + reason;
  }
  return text;
}

QString CameraWatch::backText(const QString& cameraName, const QDateTime& at,
                              std::int64_t lostSeconds) {
  return QStringLiteral("Camera \"%1\" back at %2 (lost for %3 s)")
      .arg(cameraName, timeText(at))
      .arg(lostSeconds);
}

void CameraWatch::watch(const QString& deviceName) {
  deviceName_ = deviceName;
  phase_ = Phase::kWatching;
  beginWait();
  lastFrameCount_ = source_.frameCount();
  quietMs_ = 0;
  retryTimer_.setEnabled(false);
  checkTimer_.setIntervalMs(kWatchCheckMs);
  checkTimer_.setEnabled(true);
}

void CameraWatch::awaitMissing(const QString& deviceName, const CameraFailure& why) {
  deviceName_ = deviceName;
  if (source_.isActive()) {
    source_.close();
  }
  phase_ = Phase::kLost;
  lostAt_ = clock_.localNow();
  attempt_ = 0;
  beginWait();
  checkTimer_.setEnabled(false);
  scheduleRetry();
  view_.cameraLost(lostAt_, waitingText(deviceName_, lostAt_));
  noteFailure(why);
}

void CameraWatch::stop() {
  phase_ = Phase::kIdle;
  beginWait();
  checkTimer_.setEnabled(false);
  retryTimer_.setEnabled(false);
}

bool CameraWatch::takeOverFailure(const CameraFailure& why) {
  switch (phase_) {
    case Phase::kWatching:
      if (!settings_.Reconnect) {
        stop();
        return false;
      }
      lose(why);
      return true;
    case Phase::kReturning:
      // The reopened camera failed before its first picture: wait on.
      source_.close();
      phase_ = Phase::kLost;
      checkTimer_.setEnabled(false);
      scheduleRetry();
      noteFailure(why);
      return true;
    case Phase::kLost:
      return true;
    case Phase::kIdle:
    case Phase::kInvalid:
      break;
  }
  return false;
}

bool CameraWatch::stalled(std::uint32_t checkMs) {
  const std::uint64_t count = source_.frameCount();
  if (count != lastFrameCount_) {
    lastFrameCount_ = count;
    quietMs_ = 0;
    return false;
  }
  quietMs_ += checkMs;
  const std::uint32_t limitMs = stallLimitMs(settings_, 0);  // 0: no stall limit
  return limitMs > 0 && quietMs_ >= limitMs;
}

void CameraWatch::onCheckTick() {
  switch (phase_) {
    case Phase::kWatching:
      if (!settings_.Reconnect) {
        lastFrameCount_ = source_.frameCount();
        quietMs_ = 0;
        return;
      }
      // An unplugged camera may leave the list before its graph fails.
      if (!source_.openDeviceListed() || stalled(kWatchCheckMs)) {
        lose({});
      }
      return;
    case Phase::kReturning: {
      if (source_.frameCount() > 0) {
        comeBack();
        return;
      }
      quietMs_ += kReturnCheckMs;
      if (const std::uint32_t limitMs = stallLimitMs(settings_, kDefaultReturnLimitMs);
          quietMs_ >= limitMs) {
        source_.close();
        phase_ = Phase::kLost;
        checkTimer_.setEnabled(false);
        scheduleRetry();
        const std::uint32_t seconds = limitMs / 1000;
        noteFailure({CameraFailure::Kind::kPassing,
                     QStringLiteral("The camera \"%1\" sent no picture within %2 s.")
                         .arg(deviceName_)
                         .arg(seconds),
                     QStringLiteral("the camera sent no picture within %1 s").arg(seconds)});
      }
      return;
    }
    case Phase::kLost:
    case Phase::kIdle:
    case Phase::kInvalid:
      checkTimer_.setEnabled(false);
      return;
  }
}

void CameraWatch::lose(const CameraFailure& why) {
  if (source_.isActive()) {
    source_.close();
  }
  phase_ = Phase::kLost;
  lostAt_ = clock_.localNow();
  attempt_ = 0;
  beginWait();
  checkTimer_.setEnabled(false);
  scheduleRetry();
  // The status bar tells the moment of the loss; a reason that waiting
  // cannot mend is told now all the same.
  view_.cameraLost(lostAt_, lostText(deviceName_, lostAt_));
  if (!why.isEmpty()) {
    lastFailure_ = why;
    tellOnce(why);
  }
}

void CameraWatch::beginWait() {
  lastFailure_ = {};
  told_.clear();
}

void CameraWatch::noteFailure(const CameraFailure& why) {
  if (why.isEmpty() || !waiting()) {
    return;
  }
  lastFailure_ = why;
  view_.showWaiting(waitingText(deviceName_, lostAt_, why.reason));
  tellOnce(why);
}

void CameraWatch::tellOnce(const CameraFailure& why) {
  // Marked before the box opens: its event loop goes on retrying.
  if (why.lasting() && told_.insert(why.kind).second) {
    view_.tellLastingFailure(why.text);
  }
}

void CameraWatch::scheduleRetry() {
  retryTimer_.setEnabled(false);
  retryTimer_.setIntervalMs(retryDelayMs(attempt_));
  ++attempt_;
  retryTimer_.setEnabled(true);
}

void CameraWatch::onRetryTick() {
  retryTimer_.setEnabled(false);
  if (phase_ != Phase::kLost) {
    return;
  }
  if (!settings_.Reconnect) {
    phase_ = Phase::kIdle;
    view_.cameraGivenUp();
    return;
  }
  // By name: a camera plugged back into another port comes back under
  // another index.
  const QStringList names = source_.refreshDevices();
  const int index = static_cast<int>(names.indexOf(deviceName_));
  view_.showDevices(names, index);
  if (phase_ != Phase::kLost) {
    return;  // the user chose another source meanwhile
  }
  if (index < 0) {
    scheduleRetry();
    return;
  }
  if (const CameraFailure failed = source_.openInBackground(index); !failed.isEmpty()) {
    scheduleRetry();
    noteFailure(failed);
    return;
  }
  phase_ = Phase::kReturning;
  quietMs_ = 0;
  checkTimer_.setIntervalMs(kReturnCheckMs);
  checkTimer_.setEnabled(true);
}

void CameraWatch::comeBack() {
  phase_ = Phase::kWatching;
  beginWait();
  const QDateTime now = clock_.localNow();
  const std::int64_t lostSeconds = lostAt_.secsTo(now);
  lastFrameCount_ = source_.frameCount();
  quietMs_ = 0;
  checkTimer_.setIntervalMs(kWatchCheckMs);
  checkTimer_.setEnabled(true);
  view_.cameraBack(now, lostSeconds, backText(deviceName_, now, lostSeconds));
}

}  // namespace vigilor

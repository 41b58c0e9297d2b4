/*
 * Wraps a ClockTimer so each change of interval or enabled state funnels through restart, which
 * runs it only when enabled with a nonzero interval.
 */
#include "Timer.h"

namespace vigilor {

Timer::Timer(Clock& clock, std::uint32_t intervalMs, bool enabled, std::function<void()> onTick)
    : onTick_(std::move(onTick)),
      timer_(clock.createTimer([this] {
        if (onTick_) {
          onTick_();
        }
      })),
      intervalMs_(intervalMs),
      enabled_(enabled) {
  restart();
}

void Timer::setIntervalMs(std::uint32_t intervalMs) {
  if (intervalMs == intervalMs_) {
    return;
  }
  intervalMs_ = intervalMs;
  restart();
}

void Timer::setEnabled(bool enabled) {
  if (enabled == enabled_) {
    return;
  }
  enabled_ = enabled;
  restart();
}

void Timer::restart() {
  if (enabled_ && intervalMs_ > 0) {
    timer_->start(intervalMs_);
  } else {
    timer_->stop();
  }
}

}  // namespace vigilor

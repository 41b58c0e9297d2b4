#pragma once

#include "Clock.h"

namespace vigilor {

// The computer's local time, with ticks from Qt timers on the calling thread.
class SystemClock final : public Clock {
 public:
  QDateTime localNow() const override;
  std::unique_ptr<ClockTimer> createTimer(std::function<void()> onTick) override;
};

}  // namespace vigilor

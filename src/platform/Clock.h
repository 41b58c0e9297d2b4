#pragma once

#include <QDateTime>

#include <cstdint>
#include <functional>
#include <memory>

namespace vigilor {

// One periodic countdown owned by a Clock. start() (re)starts the period from
// now; a tick that falls due while the thread is busy is delivered once.
class ClockTimer {
 public:
  virtual ~ClockTimer() = default;
  virtual void start(std::uint32_t intervalMs) = 0;
  virtual void stop() = 0;
};

// The source of local time and of timer ticks. The program uses the system
// clock; tests step a manual one so hours pass in microseconds.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual QDateTime localNow() const = 0;
  virtual std::unique_ptr<ClockTimer> createTimer(std::function<void()> onTick) = 0;
};

}  // namespace vigilor

#pragma once

#include "Clock.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace vigilor {

// A window timer with the rules every handler relies on:
// - an interval of 0 never fires;
// - setting the interval it already has changes nothing, a different one
//   restarts a running period;
// - enabling an enabled timer does not restart it; disabling and enabling does.
class Timer {
 public:
  // A null onTick gives a timer that ticks without effect until setOnTick.
  Timer(Clock& clock, std::uint32_t intervalMs, bool enabled, std::function<void()> onTick);
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;
  ~Timer() = default;

  std::uint32_t intervalMs() const { return intervalMs_; }
  bool enabled() const { return enabled_; }
  void setIntervalMs(std::uint32_t intervalMs);
  void setEnabled(bool enabled);
  void setOnTick(std::function<void()> onTick) { onTick_ = std::move(onTick); }

 private:
  void restart();

  std::function<void()> onTick_;
  std::unique_ptr<ClockTimer> timer_;
  std::uint32_t intervalMs_;
  bool enabled_;
};

}  // namespace vigilor

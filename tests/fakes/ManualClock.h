#pragma once

#include "Clock.h"

#include <cstdint>
#include <list>
#include <memory>

namespace vigilor::test {

// A clock that only moves when the test says so. advance() fires every timer
// that falls due on the way, in time order, as an idle event loop would.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(QDateTime start = QDateTime(QDate(2026, 3, 5), QTime(14, 30, 12)));
  ~ManualClock() override;

  QDateTime localNow() const override;
  std::unique_ptr<ClockTimer> createTimer(std::function<void()> onTick) override;

  void advance(std::int64_t ms);
  // Sets the wall clock by hand (or a resume from suspend): localNow() jumps,
  // the timers' countdowns do not.
  void setWallClock(const QDateTime& now) { start_ = now.addMSecs(-nowMs_); }
  std::int64_t elapsedMs() const { return nowMs_; }

  struct Entry {
    std::function<void()> onTick;
    std::uint32_t intervalMs = 0;
    std::int64_t dueMs = 0;
    bool running = false;
  };

 private:
  QDateTime start_;
  std::int64_t nowMs_ = 0;
  std::shared_ptr<std::list<std::shared_ptr<Entry>>> entries_;
};

}  // namespace vigilor::test

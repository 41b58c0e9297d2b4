#include "SystemClock.h"

#include <QTimer>

#include <algorithm>
#include <climits>

namespace vigilor {

namespace {

class QtClockTimer final : public ClockTimer {
 public:
  explicit QtClockTimer(std::function<void()> onTick) {
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, std::move(onTick));
  }
  void start(std::uint32_t intervalMs) override {
    // QTimer takes an int; 24.8 days is as long as any interval we need.
    timer_.start(static_cast<int>(std::min<std::uint32_t>(intervalMs, INT_MAX)));
  }
  void stop() override { timer_.stop(); }

 private:
  QTimer timer_;
};

}  // namespace

QDateTime SystemClock::localNow() const { return QDateTime::currentDateTime(); }

std::unique_ptr<ClockTimer> SystemClock::createTimer(std::function<void()> onTick) {
  return std::make_unique<QtClockTimer>(std::move(onTick));
}

}  // namespace vigilor

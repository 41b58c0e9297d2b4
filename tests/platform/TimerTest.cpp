/*
 * Checks Timer against a ManualClock, whose advance() moves time by hand and fires the callbacks
 * of timers that come due. A Timer takes the clock, an interval in milliseconds, whether it starts
 * enabled, and the callback. The tests pin down when enabling, disabling and changing the interval
 * start a new period.
 */
#include "ManualClock.h"
#include "Timer.h"

#include <gtest/gtest.h>

namespace vigilor {
namespace {

// clock and ticks are declared before timer, which refers to both; the timer starts disabled with
// a 100 ms interval.
struct TimerTest : testing::Test {
  test::ManualClock clock;
  int ticks = 0;
  Timer timer{clock, 100, false, [this] { ++ticks; }};
};

TEST_F(TimerTest, FiresEveryIntervalWhileEnabled) {
  timer.setEnabled(true);
  // Ticks are due at 100, 200 and 300 ms, so 350 ms gives three.
  clock.advance(350);
  EXPECT_EQ(ticks, 3);
  timer.setEnabled(false);
  clock.advance(1000);
  EXPECT_EQ(ticks, 3);
}

TEST_F(TimerTest, IntervalZeroNeverFires) {
  timer.setIntervalMs(0);
  timer.setEnabled(true);
  clock.advance(100000);
  EXPECT_EQ(ticks, 0);
  EXPECT_TRUE(timer.enabled());
}

TEST_F(TimerTest, EnablingAnEnabledTimerDoesNotRestartIt) {
  timer.setEnabled(true);
  clock.advance(60);
  timer.setEnabled(true);
  clock.advance(40);
  // The second enable keeps the period begun at 0, so 60 + 40 reaches the tick at 100.
  EXPECT_EQ(ticks, 1);
}

TEST_F(TimerTest, DisablingAndEnablingRestartsThePeriod) {
  timer.setEnabled(true);
  clock.advance(60);
  timer.setEnabled(false);
  timer.setEnabled(true);
  // Re-enabled at 60, the next tick is due at 160: none at 159, one at 160.
  clock.advance(99);
  EXPECT_EQ(ticks, 0);
  clock.advance(1);
  EXPECT_EQ(ticks, 1);
}

TEST_F(TimerTest, SameIntervalKeepsThePeriodADifferentOneRestartsIt) {
  timer.setEnabled(true);
  clock.advance(60);
  // Setting 100 again keeps the tick at 100; at 160 the interval 200 starts a new period due at
  // 360.
  timer.setIntervalMs(100);
  clock.advance(40);
  EXPECT_EQ(ticks, 1);

  clock.advance(60);
  timer.setIntervalMs(200);
  clock.advance(199);
  EXPECT_EQ(ticks, 1);
  clock.advance(1);
  EXPECT_EQ(ticks, 2);
}

TEST_F(TimerTest, AnIntervalSetWhileDisabledWaitsForTheEnable) {
  timer.setIntervalMs(500);
  clock.advance(1000);
  EXPECT_EQ(ticks, 0);
  // Enabled at 1000 with 500 ms, the first tick comes at 1500.
  timer.setEnabled(true);
  clock.advance(500);
  EXPECT_EQ(ticks, 1);
}

TEST(TimerClockTest, ManualClockMovesLocalTimeAndStepsADayQuickly) {
  test::ManualClock clock;
  const QDateTime start = clock.localNow();
  int ticks = 0;
  Timer daily(clock, 86'400'000, true, [&] { ++ticks; });
  // The minute timer makes the clock step through 1,440 due times during the day besides the
  // single daily tick.
  Timer minute(clock, 60'000, true, [&] {});
  clock.advance(86'400'000);
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(start.secsTo(clock.localNow()), 86'400);
}

TEST(TimerClockTest, ATickMayStopItsOwnTimer) {
  test::ManualClock clock;
  int ticks = 0;
  std::unique_ptr<Timer> timer;
  timer = std::make_unique<Timer>(clock, 10, true, [&] {
    ++ticks;
    // Disabling inside the callback stops later ticks: 100 ms at 10 ms would otherwise give ten.
    timer->setEnabled(false);
  });
  clock.advance(100);
  EXPECT_EQ(ticks, 1);
}

}  // namespace
}  // namespace vigilor

/*
 * Drives ScheduleWatch, which switches motion detection on and off from per-day time windows. It
 * runs against a manual clock in Berlin's time zone, a check timer driven by that clock, and a
 * view that records each switch, the status text and notices. apply() reads the settings and
 * starts or stops the timer; each tick calls onCheckTick, which compares the clock with the
 * windows' starts and ends. Tests cover windows that cross midnight and a user override that lasts
 * until the next start or end. They also cover the daylight-saving changes, a clock set by hand or
 * a resume, unreadable day texts, and turning the schedule off.
 */
#include "ManualClock.h"
#include "QStringPrinter.h"
#include "ScheduleWatch.h"
#include "ScopedTimeZone.h"
#include "Settings.h"
#include "Timer.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace vigilor {
namespace {

// The eye switch as the window keeps it: the schedule or the user sets it.
struct SwitchView final : ScheduleView {
  // Only real changes are recorded, so switches lists transitions, not repeated calls.
  void setMotionDetection(bool on) override {
    if (on != detecting) {
      switches.push_back(on);
    }
    detecting = on;
  }
  void showScheduleState(const QString& text) override { state = text; }
  void showStatusNotice(const QString& text) override { notices << text; }

  // Starts on, so an apply() outside every window records a switch to off.
  bool detecting = true;
  std::vector<bool> switches;  // each change the schedule made
  QString state;
  QStringList notices;
};

// Berlin's clocks: forward on Sunday 2026-03-29 at 02:00, back on Sunday
// 2026-10-25 at 03:00. 2026-01-16 is a Friday.
struct ScheduleWatchTest : testing::Test {
  test::ScopedTimeZone berlin{"Europe/Berlin"};
  test::ManualClock clock{QDateTime(QDate(2026, 1, 16), QTime(21, 0))};
  Settings settings;
  SwitchView view;
  Timer checkTimer{clock, 1000, false, nullptr};
  ScheduleWatch watch{settings, clock, checkTimer, view};

  ScheduleWatchTest() {
    settings.ScheduleEnabled = true;
    // The timer is built before watch, so its tick handler is attached here, once both members
    // exist.
    checkTimer.setOnTick([this] { watch.onCheckTick(); });
  }
  // Runs the clock to `until`, local time.
  void runTo(const QDateTime& until) { clock.advance(clock.localNow().msecsTo(until)); }
  static QDateTime local(int month, int day, int hour, int minute) {
    return {QDate(2026, month, day), QTime(hour, minute)};
  }
};

TEST_F(ScheduleWatchTest, SwitchesAtEachWindowsStartAndEndAndSaysUntilWhen) {
  settings.ScheduleFri = QStringLiteral("22:00-07:00");
  settings.ScheduleSat = QStringLiteral("12:00-13:00");
  watch.apply();
  EXPECT_FALSE(view.detecting) << "21:00 on Friday is outside every window";
  EXPECT_EQ(view.state, QStringLiteral("Scheduled: off until 22:00"));

  runTo(local(1, 16, 21, 59));
  EXPECT_FALSE(view.detecting);
  // Adding one check period allows for the tick that notices the start.
  runTo(local(1, 16, 22, 0).addMSecs(ScheduleWatch::kCheckMs));
  EXPECT_TRUE(view.detecting) << "on within one check of the start";
  EXPECT_EQ(view.state, QStringLiteral("Scheduled: watching until 07:00"));

  runTo(local(1, 17, 7, 0).addMSecs(ScheduleWatch::kCheckMs));
  EXPECT_FALSE(view.detecting);
  EXPECT_EQ(view.state, QStringLiteral("Scheduled: off until 12:00"));
  runTo(local(1, 17, 13, 0).addMSecs(ScheduleWatch::kCheckMs));
  // After Saturday's window the next start is the following Friday, more than a day away, so the
  // weekday is shown.
  EXPECT_EQ(view.state, QStringLiteral("Scheduled: off until Fri 22:00")) << "a week away";
  // Off at the first apply, on at Friday 22:00, off at 07:00, on at 12:00, off at 13:00.
  EXPECT_EQ(view.switches, (std::vector<bool>{false, true, false, true, false}));
}

TEST_F(ScheduleWatchTest, AHandSwitchLastsUntilTheNextStartOrEnd) {
  settings.ScheduleFri = QStringLiteral("22:00-07:00");
  watch.apply();
  runTo(local(1, 16, 23, 0));
  ASSERT_TRUE(view.detecting);
  // Setting the field directly stands for the user. It bypasses setMotionDetection, so switches
  // does not record it.
  view.detecting = false;  // the user switches it off for the night
  runTo(local(1, 17, 6, 59));
  EXPECT_FALSE(view.detecting) << "the schedule leaves it alone meanwhile";
  // An apply() with unchanged settings must not impose the schedule again over the user's choice.
  watch.apply();
  EXPECT_FALSE(view.detecting) << "OK in the dialog with the same schedule changes nothing";

  view.detecting = true;
  // At 07:01 the window's end has passed, so the user's switch back on is overridden.
  runTo(local(1, 17, 7, 1));
  EXPECT_FALSE(view.detecting) << "the window's end switches it again";
}

// The start that does not exist comes at the first minute that does; the
// hour that comes twice switches once.
TEST_F(ScheduleWatchTest, TheDaysTheClocksChange) {
  // On the spring change, local 02:00 to 03:00 does not exist, so the 02:30 start comes at 03:00.
  clock.setWallClock(local(3, 29, 1, 0));
  settings.ScheduleSun = QStringLiteral("02:30-04:00");
  watch.apply();
  EXPECT_EQ(view.state, QStringLiteral("Scheduled: off until 03:00"));
  runTo(local(3, 29, 3, 0).addMSecs(ScheduleWatch::kCheckMs));
  EXPECT_TRUE(view.detecting);
  runTo(local(3, 29, 4, 1));
  EXPECT_FALSE(view.detecting);

  view.switches.clear();
  clock.setWallClock(local(10, 25, 1, 0));
  settings.ScheduleSun = QStringLiteral("02:30-02:45");
  watch.apply();
  // From 01:00 CEST to 04:00 CET: four hours in which 02:30 shows twice.
  clock.advance(4 * 3600 * 1000);
  EXPECT_EQ(view.switches, (std::vector<bool>{true, false})) << "once, at its first coming";
}

TEST_F(ScheduleWatchTest, AClockSetByHandIsFollowedWithinAMinute) {
  settings.ScheduleFri = QStringLiteral("22:00-07:00");
  watch.apply();
  runTo(local(1, 17, 8, 0));
  ASSERT_FALSE(view.detecting);

  // Set back into the window: no start or end is passed on the way.
  clock.setWallClock(local(1, 16, 23, 0));
  clock.advance(60'000);
  EXPECT_TRUE(view.detecting);
  EXPECT_EQ(view.state, QStringLiteral("Scheduled: watching until 07:00"));

  // A resume from suspend the next Saturday noon.
  clock.setWallClock(local(1, 24, 12, 0));
  clock.advance(60'000);
  EXPECT_FALSE(view.detecting);
  EXPECT_EQ(view.state, QStringLiteral("Scheduled: off until Fri 22:00"));
}

TEST_F(ScheduleWatchTest, AnUnreadableDayIsOffWithOneNoticeNamingItsKey) {
  // 25:00 cannot be read, while Saturday's 24:00 is accepted as the end of the day.
  settings.ScheduleFri = QStringLiteral("22:00-25:00");
  settings.ScheduleSat = QStringLiteral("00:00-24:00");
  watch.apply();
  // Only Friday's text draws a notice, and it quotes the key and value as written.
  ASSERT_EQ(view.notices.size(), 1);
  EXPECT_TRUE(view.notices[0].contains(QStringLiteral("\"Fri=22:00-25:00\"")))
      << view.notices[0].toStdString();
  runTo(local(1, 16, 23, 0));
  EXPECT_FALSE(view.detecting) << "Friday counts as off";
  runTo(local(1, 17, 1, 0));
  EXPECT_TRUE(view.detecting) << "the other days still work";

  settings.ScheduleSun = QStringLiteral("x");
  watch.apply();
  // The second apply() has the same texts, so no new notice comes; the second notice is for
  // Sunday's "x".
  watch.apply();
  EXPECT_EQ(view.notices.size(), 2) << "told again only when the texts change";
}

TEST_F(ScheduleWatchTest, SwitchedOffItTouchesNothing) {
  settings.ScheduleEnabled = false;
  settings.ScheduleFri = QStringLiteral("22:00-07:00");
  watch.apply();
  runTo(local(1, 17, 12, 0));
  EXPECT_TRUE(view.switches.empty());
  EXPECT_TRUE(view.state.isEmpty());
  // Disabled, the watch stops its timer and leaves detection and the status alone.
  EXPECT_FALSE(checkTimer.enabled());

  settings.ScheduleEnabled = true;
  watch.apply();
  EXPECT_FALSE(view.detecting);
  settings.ScheduleEnabled = false;
  // Turning the schedule off clears its status text.
  watch.apply();
  EXPECT_TRUE(view.state.isEmpty()) << "the status goes with it";
  EXPECT_FALSE(checkTimer.enabled());
}

}  // namespace
}  // namespace vigilor

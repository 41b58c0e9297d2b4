#include "QStringPrinter.h"
#include "ScopedTimeZone.h"
#include "WeekSchedule.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace vigilor {
namespace {

// Berlin's clocks: forward on 2026-03-29 at 02:00 (to 03:00), back on
// 2026-10-25 at 03:00 (to 02:00).
class WeekScheduleTest : public testing::Test {
 protected:
  test::ScopedTimeZone berlin_{"Europe/Berlin"};

  static QDateTime local(int month, int day, int hour, int minute) {
    return {QDate(2026, month, day), QTime(hour, minute)};
  }
  // A moment given in UTC, shown in local time: the only way to name the
  // second coming of a minute on the day clocks go back.
  static QDateTime fromUtc(int month, int day, int hour, int minute) {
    return QDateTime(QDate(2026, month, day), QTime(hour, minute), QTimeZone::utc()).toLocalTime();
  }
};

TEST_F(WeekScheduleTest, ReadsADaysWindowsAndRefusesWhatItCannotRead) {
  using Windows = std::vector<ScheduleWindow>;
  EXPECT_EQ(ParseScheduleDay(QString()), Windows{});
  EXPECT_EQ(ParseScheduleDay(QStringLiteral("  ")), Windows{});
  EXPECT_EQ(ParseScheduleDay(QStringLiteral("22:00-07:00,12:00-13:00")),
            (Windows{{22 * 60, 7 * 60}, {12 * 60, 13 * 60}}));
  EXPECT_EQ(ParseScheduleDay(QStringLiteral(" 7:05 - 9:30 ")),
            (Windows{{7 * 60 + 5, 9 * 60 + 30}}));
  EXPECT_EQ(ParseScheduleDay(QStringLiteral("00:00-24:00")), (Windows{{0, 24 * 60}}));
  for (const char* unreadable :
       {"22:00", "22:00-", "a-b", "25:00-07:00", "22:60-07:00", "22:00-24:30", "10:00-10:00",
        "1:00-2:00,3:00-4:00,5:00-6:00", "22:00-07:00;12:00-13:00", "2200-0700"}) {
    EXPECT_EQ(ParseScheduleDay(QString::fromLatin1(unreadable)), std::nullopt) << unreadable;
  }
}

// Where the clock stands, whether the schedule watches, and when that next
// changes, for a table of windows and moments.
TEST_F(WeekScheduleTest, WatchesInsideItsWindowsAcrossMidnightAndTheClockChanges) {
  ASSERT_EQ(local(1, 16, 12, 0).offsetFromUtc(), 3600) << "Berlin's winter time";
  ASSERT_EQ(local(6, 10, 12, 0).offsetFromUtc(), 7200) << "Berlin's summer time";
  struct Case {
    const char* what;
    int weekday;
    const char* windows;
    QDateTime now;
    bool watching;
    QDateTime next;
  };
  const Case cases[] = {
      // 2026-01-16 is a Friday.
      {"before a night window", 5, "22:00-07:00", local(1, 16, 21, 59), false, local(1, 16, 22, 0)},
      {"at its start", 5, "22:00-07:00", local(1, 16, 22, 0), true, local(1, 17, 7, 0)},
      {"into Saturday morning", 5, "22:00-07:00", local(1, 17, 6, 59), true, local(1, 17, 7, 0)},
      {"at its end", 5, "22:00-07:00", local(1, 17, 7, 0), false, local(1, 23, 22, 0)},
      {"between two windows", 5, "08:00-12:00,13:00-17:00", local(1, 16, 12, 30), false,
       local(1, 16, 13, 0)},
      {"to the end of the day", 5, "20:00-24:00", local(1, 16, 23, 59), true, local(1, 17, 0, 0)},
      // 2026-03-29 is a Sunday: 02:30 does not exist, the window opens at 03:00.
      {"a start the clocks skip", 7, "02:30-04:00", local(3, 29, 1, 59), false, local(3, 29, 3, 0)},
      {"after the skipped start", 7, "02:30-04:00", local(3, 29, 3, 0), true, local(3, 29, 4, 0)},
      {"a window wholly skipped", 7, "02:10-02:40", local(3, 29, 1, 0), false, local(4, 5, 2, 10)},
      // 2026-10-25 is a Sunday: 02:00-03:00 comes twice; each time acts once.
      {"a start that comes twice, first time", 7, "02:30-05:00", fromUtc(10, 25, 0, 30), true,
       local(10, 25, 5, 0)},
      {"the clocks' second 02:10", 7, "02:30-05:00", fromUtc(10, 25, 1, 10), true,
       local(10, 25, 5, 0)},
      {"an end that comes twice", 6, "22:00-02:30", fromUtc(10, 25, 0, 20), true,
       fromUtc(10, 25, 0, 30)},
      {"after its first coming", 6, "22:00-02:30", fromUtc(10, 25, 1, 20), false,
       local(10, 31, 22, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WeekSchedule schedule;
    schedule.setDay(c.weekday, *ParseScheduleDay(QString::fromLatin1(c.windows)));
    EXPECT_EQ(schedule.watchingAt(c.now), c.watching);
    EXPECT_EQ(schedule.nextChange(c.now), c.next);
  }
}

// Nothing is kept between questions: a clock set forward or back by hand is
// answered for its new time at once.
TEST_F(WeekScheduleTest, AClockSetByHandIsAnsweredForItsNewTime) {
  WeekSchedule schedule;
  for (int weekday = 1; weekday <= 7; ++weekday) {
    schedule.setDay(weekday, *ParseScheduleDay(QStringLiteral("22:00-07:00")));
  }
  EXPECT_FALSE(schedule.watchingAt(local(6, 10, 12, 0)));
  EXPECT_TRUE(schedule.watchingAt(local(6, 10, 23, 0))) << "set forward into the window";
  EXPECT_FALSE(schedule.watchingAt(local(6, 10, 21, 0))) << "and back out of it";
  EXPECT_EQ(schedule.nextChange(local(6, 10, 21, 0)), local(6, 10, 22, 0));
}

TEST_F(WeekScheduleTest, AWeekWithoutChangesHasNoNextChange) {
  WeekSchedule none;
  EXPECT_FALSE(none.watchingAt(local(6, 10, 12, 0)));
  EXPECT_FALSE(none.nextChange(local(6, 10, 12, 0)).isValid());
  WeekSchedule always;
  for (int weekday = 1; weekday <= 7; ++weekday) {
    always.setDay(weekday, *ParseScheduleDay(QStringLiteral("00:00-24:00")));
  }
  EXPECT_TRUE(always.watchingAt(local(6, 10, 12, 0)));
  EXPECT_FALSE(always.nextChange(local(6, 10, 12, 0)).isValid());
}

}  // namespace
}  // namespace vigilor

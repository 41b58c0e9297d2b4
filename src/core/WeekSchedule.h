#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace vigilor {

// One window of a day in local wall-clock minutes: from `startMinute`
// (0..1439) to `endMinute` (1..1440). An end at or before the start runs
// into the next day ("22:00-07:00").
struct ScheduleWindow {
  int startMinute = 0;
  int endMinute = 0;

  bool crossesMidnight() const { return endMinute <= startMinute; }
  friend bool operator==(const ScheduleWindow&, const ScheduleWindow&) = default;
};

// A day's windows as the settings file keeps them, "22:00-07:00,12:00-13:00":
// at most two, each "h:mm-h:mm" with an end of "24:00" for midnight. Empty
// text is no window; nothing when the text cannot be read.
std::optional<std::vector<ScheduleWindow>> ParseScheduleDay(const QString& text);

// The instant the local wall clock shows `minute` (0..1440) of `date`: on the
// day clocks go forward a minute that does not exist becomes the first one
// that does, and on the day they go back a minute that comes twice is its
// first coming.
QDateTime WallClockInstant(QDate date, int minute);

// When the week's windows have the watcher on. Every answer is worked out
// from the time it is asked for, so a clock set by hand or a resume from
// suspend gives what the schedule says for the new time at once.
class WeekSchedule {
 public:
  // `weekday` as Qt counts: 1 Monday ... 7 Sunday.
  void setDay(int weekday, std::vector<ScheduleWindow> windows);

  // Whether a window covers `now`.
  bool watchingAt(const QDateTime& now) const;
  // The first instant after `now` at which watchingAt() changes; invalid when
  // it never does (no window at all, or windows that cover the whole week).
  QDateTime nextChange(const QDateTime& now) const;

 private:
  using Span = std::pair<QDateTime, QDateTime>;  // [start, end)
  // The windows that begin on `day`, as instants.
  std::vector<Span> spansOf(QDate day) const;

  std::array<std::vector<ScheduleWindow>, 7> days_;
};

}  // namespace vigilor

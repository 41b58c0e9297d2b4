#include "WeekSchedule.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace vigilor {

namespace {

constexpr int kMinutesADay = 24 * 60;
constexpr int kMostWindowsADay = 2;

QTime timeOfMinute(int minute) { return {minute / 60, minute % 60}; }

// Whether the local wall clock shows exactly `time` on `date` at `at`.
bool shows(const QDateTime& at, QDate date, QTime time) {
  return at.isValid() && at.date() == date && at.time() == time;
}

}  // namespace

std::optional<std::vector<ScheduleWindow>> ParseScheduleDay(const QString& text) {
  std::vector<ScheduleWindow> windows;
  if (text.trimmed().isEmpty()) {
    return windows;
  }
  const QStringList parts = text.split(QLatin1Char(','));
  if (parts.size() > kMostWindowsADay) {
    return std::nullopt;
  }
  static const QRegularExpression kWindow(
      QStringLiteral(R"(^\s*(\d{1,2}):(\d\d)\s*-\s*(\d{1,2}):(\d\d)\s*$)"));
  for (const QString& part : parts) {
    const QRegularExpressionMatch match = kWindow.match(part);
    if (!match.hasMatch()) {
      return std::nullopt;
    }
    const int startHour = match.captured(1).toInt();
    const int startMinute = match.captured(2).toInt();
    const int endHour = match.captured(3).toInt();
    const int endMinute = match.captured(4).toInt();
    const bool endIsMidnight = endHour == 24 && endMinute == 0;
    if (startHour > 23 || startMinute > 59 || (endHour > 23 && !endIsMidnight) || endMinute > 59) {
      return std::nullopt;
    }
    const ScheduleWindow window{startHour * 60 + startMinute, endHour * 60 + endMinute};
    if (window.startMinute == window.endMinute) {
      return std::nullopt;  // neither nothing nor all day is meant by it
    }
    windows.push_back(window);
  }
  return windows;
}

QDateTime WallClockInstant(QDate date, int minute) {
  if (minute >= kMinutesADay) {
    return WallClockInstant(date.addDays(1), minute - kMinutesADay);
  }
  // A minute in the gap of clocks going forward does not exist: the first
  // one after it that does is where the clocks jumped to.
  for (int m = minute; m < kMinutesADay; ++m) {
    const QTime time = timeOfMinute(m);
    const QDateTime at(date, time);
    if (!shows(at, date, time)) {
      continue;
    }
    // When clocks go back the minute comes twice: take its first coming,
    // which lies one shift of the clocks earlier.
    QDateTime first = at;
    for (const int shiftSeconds : {1800, 3600, 7200}) {
      const QDateTime earlier = at.addSecs(-shiftSeconds);
      if (shows(earlier, date, time) && earlier < first) {
        first = earlier;
      }
    }
    return first;
  }
  return {date.addDays(1), QTime(0, 0)};
}

void WeekSchedule::setDay(int weekday, std::vector<ScheduleWindow> windows) {
  if (weekday >= 1 && weekday <= 7) {
    days_.at(static_cast<std::size_t>(weekday - 1)) = std::move(windows);
  }
}

std::vector<WeekSchedule::Span> WeekSchedule::spansOf(QDate day) const {
  std::vector<Span> spans;
  for (const ScheduleWindow& window : days_.at(static_cast<std::size_t>(day.dayOfWeek() - 1))) {
    const QDateTime start = WallClockInstant(day, window.startMinute);
    const QDateTime end =
        WallClockInstant(day, window.endMinute + (window.crossesMidnight() ? kMinutesADay : 0));
    if (start < end) {  // a window wholly inside the clocks' gap has no time at all
      spans.emplace_back(start, end);
    }
  }
  return spans;
}

bool WeekSchedule::watchingAt(const QDateTime& now) const {
  // A window runs at most into the next day.
  for (const QDate day : {now.date().addDays(-1), now.date()}) {
    for (const Span& span : spansOf(day)) {
      if (span.first <= now && now < span.second) {
        return true;
      }
    }
  }
  return false;
}

QDateTime WeekSchedule::nextChange(const QDateTime& now) const {
  std::vector<QDateTime> edges;
  for (int offset = -1; offset <= 8; ++offset) {
    for (const Span& span : spansOf(now.date().addDays(offset))) {
      edges.push_back(span.first);
      edges.push_back(span.second);
    }
  }
  std::sort(edges.begin(), edges.end());
  const bool watching = watchingAt(now);
  for (const QDateTime& edge : edges) {
    if (edge > now && watchingAt(edge) != watching) {
      return edge;
    }
  }
  return {};
}

}  // namespace vigilor

#pragma once

#include "Clock.h"
#include "WeekSchedule.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace vigilor {

class Timer;
struct Settings;

// What the schedule asks of the main window.
class ScheduleView {
 public:
  virtual ~ScheduleView() = default;
  // Switches motion detection (the eye switch) on or off.
  virtual void setMotionDetection(bool on) = 0;
  // The schedule's state for the status bar; empty while it is off.
  virtual void showScheduleState(const QString& text) = 0;
  // A one-off line for the status bar, such as a day whose windows cannot
  // be read.
  virtual void showStatusNotice(const QString& text) = 0;
};

// Switches motion detection by the week's windows while [Schedule] Enabled
// is set: on at a window's start, off at its end. Between those the user may
// switch by hand; the next start or end switches again. A clock that jumps
// (set by hand, a resume from suspend) is noticed at the next check, and the
// switch set to what the schedule says for the new time.
class ScheduleWatch {
 public:
  // `checkTimer` belongs to the main window, its ticks are forwarded here.
  ScheduleWatch(const Settings& settings, Clock& clock, Timer& checkTimer, ScheduleView& view);

  // Reads the settings again (at start and after the dialog) and sets the
  // switch to what the schedule says now; with the schedule off, stops.
  void apply();
  void onCheckTick();

  bool active() const { return active_; }
  // Whether a window covers the present moment.
  bool watchingNow() const { return schedule_.watchingAt(clock_.localNow()); }

  // Checks this often; a jump of the clock is told from a late tick by
  // more than this much time passing between two checks.
  static constexpr std::uint32_t kCheckMs = 10'000;
  static constexpr std::int64_t kJumpToleranceMs = 50'000;

  // "Scheduled: watching until 07:00"; the weekday is named when the change
  // is not within the next day.
  static QString stateText(bool watching, const QDateTime& now, const QDateTime& nextChange);

 private:
  // Reads the days' texts; the keys that cannot be read.
  QStringList readDays();
  void follow(const QDateTime& now);

  const Settings& settings_;
  Clock& clock_;
  Timer& checkTimer_;
  ScheduleView& view_;
  WeekSchedule schedule_;
  bool active_ = false;
  QDateTime lastCheck_;
  QDateTime nextChange_;
  QStringList appliedTexts_;   // the days' texts the schedule was read from
  QStringList reportedTexts_;  // the unreadable ones already told
};

}  // namespace vigilor

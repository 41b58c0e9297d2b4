/*
 * Drives motion detection from the weekly schedule. apply() reads each day's text into
 * WeekSchedule, reports the days it cannot read, and calls follow(). follow() sets the switch,
 * notes the check time and finds the next change. Each timer tick then either calls follow()
 * again, when the change time is reached or the clock jumped, or only refreshes the status text.
 */
#include "ScheduleWatch.h"

#include "Settings.h"
#include "Timer.h"

#include <QLocale>

namespace vigilor {

ScheduleWatch::ScheduleWatch(const Settings& settings, Clock& clock, Timer& checkTimer,
                             ScheduleView& view)
    : settings_(settings), clock_(clock), checkTimer_(checkTimer), view_(view) {
  checkTimer_.setIntervalMs(kCheckMs);
}

QStringList ScheduleWatch::readDays() {
  QStringList unreadable;
  // Days are numbered from 1 in the order of kScheduleDays.
  int weekday = 1;
  for (const ScheduleDay& day : kScheduleDays) {
    const QString& text = settings_.*day.text;
    auto windows = ParseScheduleDay(text);
    if (!windows) {
      unreadable << QStringLiteral("\"%1=%2\"").arg(QLatin1String(day.key), text);
    }
    // An unreadable day gets no windows, so it is off all day.
    schedule_.setDay(weekday++, windows.value_or(std::vector<ScheduleWindow>{}));
  }
  return unreadable;
}

void ScheduleWatch::apply() {
  if (!settings_.ScheduleEnabled) {
    active_ = false;
    checkTimer_.setEnabled(false);
    reportedTexts_.clear();
    appliedTexts_.clear();
    view_.showScheduleState({});
    return;
  }
  QStringList texts;
  for (const ScheduleDay& day : kScheduleDays) {
    texts << settings_.*day.text;
  }
  // Pressing OK on another page must not undo a switch made by hand.
  if (active_ && texts == appliedTexts_) {
    return;
  }
  appliedTexts_ = texts;
  const QStringList unreadable = readDays();
  // Told once, not at every press of OK while the text stays the same.
  if (!unreadable.isEmpty() && unreadable != reportedTexts_) {
    view_.showStatusNotice(
        QStringLiteral("Schedule: %1 cannot be read, so that day is off. Write up to two windows "
                       "such as 22:00-07:00,12:00-13:00.")
            .arg(unreadable.join(QStringLiteral(", "))));
  }
  // This is stored even when empty, so a day that breaks again after being fixed is reported
  // again.
  reportedTexts_ = unreadable;
  active_ = true;
  follow(clock_.localNow());
  checkTimer_.setEnabled(true);
}

void ScheduleWatch::onCheckTick() {
  if (!active_) {
    return;
  }
  const QDateTime now = clock_.localNow();
  const qint64 sinceLastMs = lastCheck_.msecsTo(now);
  // With kCheckMs 10000 and tolerance 50000, a jump is a step back of more than 5000 ms or a gap
  // of more than 60000 ms.
  const bool clockJumped =
      sinceLastMs < -kJumpToleranceMs / 10 || sinceLastMs > kCheckMs + kJumpToleranceMs;
  if (clockJumped || (nextChange_.isValid() && now >= nextChange_)) {
    follow(now);
    return;
  }
  // No setMotionDetection call is made here, so a switch set by hand stays as it is until the next
  // change.
  lastCheck_ = now;
  // The weekday in the text goes once the change is within a day.
  view_.showScheduleState(stateText(schedule_.watchingAt(now), now, nextChange_));
}

void ScheduleWatch::follow(const QDateTime& now) {
  const bool watching = schedule_.watchingAt(now);
  lastCheck_ = now;
  nextChange_ = schedule_.nextChange(now);
  view_.setMotionDetection(watching);
  view_.showScheduleState(stateText(watching, now, nextChange_));
}

QString ScheduleWatch::stateText(bool watching, const QDateTime& now, const QDateTime& nextChange) {
  QString text =
      watching ? QStringLiteral("Scheduled: watching") : QStringLiteral("Scheduled: off");
  if (!nextChange.isValid()) {
    return text;
  }
  constexpr qint64 kDaySeconds = 24LL * 3600;
  text += QStringLiteral(" until ");
  // For example, at Mon 08:00 with a change at Tue 09:00 (25 hours away), the text ends "until Tue
  // 09:00". At Tue 08:00 it would end "until 09:00".
  if (now.secsTo(nextChange) >= kDaySeconds) {
    text += QLocale::c().dayName(nextChange.date().dayOfWeek(), QLocale::ShortFormat) +
            QLatin1Char(' ');
  }
  return text + nextChange.toString(QStringLiteral("HH:mm"));
}

}  // namespace vigilor

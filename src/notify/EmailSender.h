#pragma once

#include "MailClient.h"

namespace vigilor {

class Clock;
class DebugMode;
class Timer;
class Ui;
struct RunState;
struct Settings;

// E-mails the last saved snapshot and paces the messages: the minimum wait
// between two (the e-mail wait timer) and the 24-hour period of the daily
// limit (the daily e-mail timer). The timers belong to the main window.
class EmailSender {
 public:
  EmailSender(const Settings& settings, RunState& state, Ui& ui, Clock& clock, MailClient& client,
              const DebugMode& debugMode, Timer& emailWaitTimer, Timer& dailyEmailTimer);

  // Checks the settings, then sends one message (or shows it in debug mode)
  // and moves the counters. While a send is still waiting for its server, a
  // second one is skipped: it would reach the same recipients twice.
  void send() { static_cast<void>(send(settings_)); }
  // The same with other values: the Test button's, as its pages show them.
  // When the server's certificate was not trusted, returns its SHA-256
  // fingerprint, so the Test can offer to trust it; otherwise nothing.
  QString send(const Settings& values);
  void onWaitElapsed();
  void onDailyPeriodElapsed();
  // After a motion snapshot is saved: first-only, then wait-and-limit.
  void motionSnapshotSaved();
  // The program closes: a send that waits for its server ends now.
  void shutDown() { client_.shutDown(); }
  // The message a send would go out with now: server, addresses, subject,
  // the dated body and, when EmailAttach is set, the last snapshot.
  MailMessage composeMessage() const { return composeMessage(settings_); }
  MailMessage composeMessage(const Settings& values) const;

 private:
  const Settings& settings_;
  RunState& state_;
  Ui& ui_;
  Clock& clock_;
  MailClient& client_;
  const DebugMode& debugMode_;
  Timer& emailWaitTimer_;
  Timer& dailyEmailTimer_;
};

}  // namespace vigilor

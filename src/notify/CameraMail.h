#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>

namespace vigilor {

class DebugMode;
class EmailSender;
class MailClient;
class Timer;
class Ui;
struct Settings;

// The two e-mails about the camera: "<Subject> - camera "<name>" lost at
// <time>" once it has stayed lost for 30 s, and "... back at <time>" after
// such a mail went out. They go through the same SMTP client as the motion
// mails but are not counted by their pacing, are not sent in debug mode, and
// are only sent with LostEmail set and the e-mail settings complete.
class CameraMail {
 public:
  // `delayTimer` belongs to the main window; its ticks come to
  // onDelayElapsed.
  CameraMail(const Settings& settings, Ui& ui, MailClient& client, const DebugMode& debugMode,
             const EmailSender& composer, Timer& delayTimer);

  void cameraLost(const QDateTime& at, const QString& cameraName);
  void cameraBack(const QDateTime& at);
  void onDelayElapsed();

  // A camera back within this time sends nothing.
  static constexpr std::uint32_t kLostMailDelayMs = 30'000;
  // A motion mail holding the client is waited out at this pace.
  static constexpr std::uint32_t kBusyRetryMs = 5'000;

 private:
  enum class Outcome { kInvalid = 0, kSent, kNotSent, kBusy };

  void sendDue();
  Outcome send(const QString& what, const QDateTime& at);
  void restartDelay(std::uint32_t intervalMs);

  const Settings& settings_;
  Ui& ui_;
  MailClient& client_;
  const DebugMode& debugMode_;
  const EmailSender& composer_;
  Timer& delayTimer_;
  QString cameraName_;
  QDateTime lostAt_;
  QDateTime backAt_;
  bool lostMailDue_ = false;
  bool lostMailSent_ = false;
  bool backMailDue_ = false;
  bool sending_ = false;  // a send waits in a nested event loop
};

}  // namespace vigilor

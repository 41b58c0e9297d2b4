/*
 * Sends the mails about a camera that is lost and comes back. cameraLost arms a 30 s delay, and
 * the timer's tick runs sendDue; cameraBack either cancels a loss nobody was told of or makes the
 * back mail due. Flags record what is due and what was sent, so a back mail goes out only after a
 * lost mail did. A busy client restarts the delay at the 5 s retry pace.
 */
#include "CameraMail.h"

#include "DateTimePattern.h"
#include "DebugMode.h"
#include "EmailSender.h"
#include "MailClient.h"
#include "MailSettingsCheck.h"
#include "Settings.h"
#include "Timer.h"
#include "Ui.h"

namespace vigilor {

CameraMail::CameraMail(const Settings& settings, Ui& ui, MailClient& client,
                       const DebugMode& debugMode, const EmailSender& composer, Timer& delayTimer)
    : settings_(settings),
      ui_(ui),
      client_(client),
      debugMode_(debugMode),
      composer_(composer),
      delayTimer_(delayTimer) {}

void CameraMail::cameraLost(const QDateTime& at, const QString& cameraName) {
  cameraName_ = cameraName;
  lostAt_ = at;
  lostMailDue_ = true;
  lostMailSent_ = false;
  backMailDue_ = false;
  restartDelay(kLostMailDelayMs);
}

void CameraMail::cameraBack(const QDateTime& at) {
  if (lostMailDue_) {
    // Back before anyone was told: nothing to say.
    lostMailDue_ = false;
    delayTimer_.setEnabled(false);
    return;
  }
  // With no lost mail sent and none in flight, no back mail is owed; while sending_ is set the
  // lost mail may still succeed, so the back mail is made due.
  if (!lostMailSent_ && !sending_) {
    return;
  }
  backAt_ = at;
  backMailDue_ = true;
  sendDue();
}

void CameraMail::onDelayElapsed() {
  delayTimer_.setEnabled(false);
  sendDue();
}

void CameraMail::restartDelay(std::uint32_t intervalMs) {
  delayTimer_.setEnabled(false);
  delayTimer_.setIntervalMs(intervalMs);
  delayTimer_.setEnabled(true);
}

// Sends what is due, the loss before the return. A send waits in a nested
// event loop, where the camera may come back or be lost again; what that
// makes due is sent here once the send in progress has ended.
void CameraMail::sendDue() {
  if (sending_) {
    return;
  }
  // Loops because a send may make more mail due while it waits; each pass sends at most one mail,
  // and the loop ends when nothing sendable is left.
  for (;;) {
    if (lostMailDue_) {
      lostMailDue_ = false;
      const Outcome outcome = send(QStringLiteral("lost"), lostAt_);
      // The loss stays due and is tried again in 5 s; a back mail made due meanwhile waits with
      // it.
      if (outcome == Outcome::kBusy) {
        lostMailDue_ = true;
        restartDelay(kBusyRetryMs);
        return;
      }
      lostMailSent_ = outcome == Outcome::kSent;
      continue;
    }
    if (backMailDue_ && lostMailSent_) {
      backMailDue_ = false;
      const Outcome outcome = send(QStringLiteral("back"), backAt_);
      if (outcome == Outcome::kBusy) {
        backMailDue_ = true;
        restartDelay(kBusyRetryMs);
        return;
      }
      lostMailSent_ = false;
      continue;
    }
    // A back mail whose lost mail never went out is dropped here.
    backMailDue_ = false;
    return;
  }
}

CameraMail::Outcome CameraMail::send(const QString& what, const QDateTime& at) {
  if (!settings_.LostEmail || debugMode_.on() || !MailSettingsProblem(settings_).isEmpty()) {
    return Outcome::kNotSent;
  }
  if (client_.busy()) {
    return Outcome::kBusy;
  }
  MailMessage message = composer_.composeMessage();
  message.subject = settings_.EmailSubject +
                    QStringLiteral(" - camera \"%1\" %2 at %3")
                        .arg(cameraName_, what, FormatDateTime(QStringLiteral("tt"), at));
  // sending_ makes a sendDue reached from the nested event loop return at once, so no second send
  // starts.
  sending_ = true;
  const TransferResult result = client_.send(message);
  sending_ = false;
  switch (result.status) {
    case TransferStatus::kDone:
      return Outcome::kSent;
    case TransferStatus::kBusy:
      return Outcome::kBusy;
    case TransferStatus::kCancelled:
      return Outcome::kNotSent;  // the program closes
    case TransferStatus::kFailed:
      break;
  }
  ui_.showFailure(FailureKind::kEmail, QStringLiteral("Error connecting to remote mail server."));
  return Outcome::kNotSent;
}

}  // namespace vigilor

/*
 * Sends the alert e-mails and keeps their pacing in the shared RunState. EmailsSent counts the
 * sends since the daily period began, and EmailWaitActive holds back motion sends until the wait
 * timer ticks. motionSnapshotSaved decides whether to send. send checks the settings, builds the
 * message through composeMessage, hands it to the mail client, then moves the counters and arms
 * the timers. The two timer handlers undo that: onWaitElapsed lifts the wait and
 * onDailyPeriodElapsed resets the count.
 */
#include "EmailSender.h"

#include "CertificatePin.h"
#include "Clock.h"
#include "DateTimePattern.h"
#include "DebugMode.h"
#include "MailSettingsCheck.h"
#include "NativeFile.h"
#include "RunState.h"
#include "Settings.h"
#include "Timer.h"
#include "Ui.h"

#include <QFile>
#include <QFileInfo>

namespace vigilor {

namespace {

// Shown for every failed send; a line about the server's certificate follows it when that
// certificate was not trusted.
const QString kSendError = QStringLiteral("Error connecting to remote mail server.");
constexpr int kConnectTimeoutMs = 5000;

}  // namespace

EmailSender::EmailSender(const Settings& settings, RunState& state, Ui& ui, Clock& clock,
                         MailClient& client, const DebugMode& debugMode, Timer& emailWaitTimer,
                         Timer& dailyEmailTimer)
    : settings_(settings),
      state_(state),
      ui_(ui),
      clock_(clock),
      client_(client),
      debugMode_(debugMode),
      emailWaitTimer_(emailWaitTimer),
      dailyEmailTimer_(dailyEmailTimer) {}

void EmailSender::motionSnapshotSaved() {
  if (!state_.EmailArmed) {
    return;
  }
  // Both rules in turn, each reading the counters as the first left them.
  if (settings_.EmailFirstOnly && state_.EmailsSent < 1) {
    send();
  }
  // Example: with EmailLimitDaily set, EmailMaxPerDay 3 and EmailsSent 3, nothing is sent; with
  // EmailLimitDaily off the count is not looked at. When the first-only send just succeeded, it
  // set EmailWaitActive, so this rule then stays quiet.
  if (settings_.EmailWait && !state_.EmailWaitActive &&
      (!settings_.EmailLimitDaily || state_.EmailsSent < settings_.EmailMaxPerDay)) {
    send();
  }
}

MailMessage EmailSender::composeMessage(const Settings& values) const {
  MailMessage message;
  message.server = values.EmailServer;
  message.from = values.EmailFrom;
  // Empty entries and the spaces around each address are dropped, so "a@x, ,b@y" gives two
  // recipients.
  for (const QString& address : values.EmailTo.split(QLatin1Char(','))) {
    if (!address.trimmed().isEmpty()) {
      message.to << address.trimmed();
    }
  }
  message.subject = values.EmailSubject;
  // The same moment dates the message and heads its body, above a line of 35 dashes, each line
  // ending in CRLF.
  message.date = clock_.localNow();
  message.body = FormatDateTime(QStringLiteral("ddd dd mmm  hh:nn:ss"), message.date) +
                 QStringLiteral("\r\n") + QString(35, QLatin1Char('-')) + QStringLiteral("\r\n") +
                 values.EmailBody;
  if (values.EmailAttach) {
    // Read now: a file that vanishes or cannot be read goes unmentioned. By
    // the name's exact bytes, so a name that is not UTF-8 is found too.
    QFile file;
    if (openNativeFile(file, values.LastSnapshotPath, QIODevice::ReadOnly)) {
      message.attachmentName = QFileInfo(values.LastSnapshotPath).fileName();
      message.attachmentData = file.readAll();
    }
  }
  message.connectTimeoutMs = kConnectTimeoutMs;
  message.pinnedCertificate = values.EmailCertSha256;
  message.login = values.EmailLogin;
  // Without login, neither user name nor password goes into the message.
  if (values.EmailLogin) {
    message.user = values.EmailUser;
    message.password = values.EmailPassword;
  }
  return message;
}

QString EmailSender::send(const Settings& values) {
  // A settings problem is already shown by CheckMailSettings. A busy client means another send is
  // still under way, so this one returns without a notice.
  if (!CheckMailSettings(values, ui_) || client_.busy()) {
    return {};
  }
  bool sent = false;
  QString untrusted;
  // Debug mode sends nothing but counts as a success, so the counters and timers move as for a
  // real send.
  if (debugMode_.on()) {
    QString text = QStringLiteral("Debug -> Sending e-mail. ");
    if (values.EmailAttach) {
      text += QStringLiteral("Attachment: ") + values.LastSnapshotPath;
    }
    ui_.showFailure(FailureKind::kEmail, text);
    sent = true;
  } else {
    const TransferResult result = client_.send(composeMessage(values));
    if (result.status == TransferStatus::kCancelled || result.status == TransferStatus::kBusy) {
      return {};  // closing, or another send began meanwhile: nothing to report
    }
    sent = result.status == TransferStatus::kDone;
    untrusted = result.untrustedCertificate;
  }
  // Only a success counts toward the daily limit and starts the minimum wait between two messages.
  if (sent) {
    ++state_.EmailsSent;
    emailWaitTimer_.setEnabled(true);
    state_.EmailWaitActive = true;
  } else if (untrusted.isEmpty()) {
    ui_.showFailure(FailureKind::kEmail, kSendError);
  } else {
    ui_.showFailure(FailureKind::kEmail,
                    kSendError + QLatin1Char('\n') + untrustedCertificateLine(values.EmailServer));
  }
  // The daily period begins at the first attempt, whether it succeeded or not, and later attempts
  // do not restart it while it runs.
  if (values.EmailLimitDaily && !state_.DailyTimerRunning) {
    state_.DailyTimerRunning = true;
    dailyEmailTimer_.setEnabled(true);
  }
  return untrusted;
}

void EmailSender::onWaitElapsed() {
  state_.EmailWaitActive = false;
  emailWaitTimer_.setEnabled(false);
}

void EmailSender::onDailyPeriodElapsed() {
  state_.EmailsSent = 0;
  dailyEmailTimer_.setEnabled(settings_.EmailLimitDaily);
  state_.DailyTimerRunning = settings_.EmailLimitDaily;
}

}  // namespace vigilor

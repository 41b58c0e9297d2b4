/*
 * Validates the e-mail settings before a send: MailSettingsProblem builds the text, and
 * CheckMailSettings shows it through the Ui and returns whether a send may go ahead.
 */
#include "MailSettingsCheck.h"

#include "Settings.h"
#include "Ui.h"

namespace vigilor {

QString MailSettingsProblem(const Settings& settings) {
  // Each failing check replaces the text of the one before it.
  QString message;
  if (settings.EmailTo.isEmpty()) {
    message = QStringLiteral("A To: address needs to be specified.");
  }
  if (settings.EmailServer.isEmpty()) {
    message = QStringLiteral("An SMTP server needs to be specified.");
  }
  // The user name and password are only required with login on; when both are empty, the password
  // text wins.
  if (settings.EmailLogin) {
    if (settings.EmailUser.isEmpty()) {
      message = QStringLiteral("A Username needs to be specified.");
    }
    if (settings.EmailPassword.isEmpty()) {
      message = QStringLiteral("A Password needs to be specified.");
    }
  }
  return message;
}

bool CheckMailSettings(const Settings& settings, Ui& ui) {
  const QString message = MailSettingsProblem(settings);
  if (message.isEmpty()) {
    return true;
  }
  ui.showMessage(message);
  return false;
}

}  // namespace vigilor

#include "MailSettingsCheck.h"

#include "Settings.h"
#include "Ui.h"

namespace vigilor {

bool CheckMailSettings(const Settings& settings, Ui& ui) {
  // Each failing check replaces the text of the one before it.
  QString message;
  if (settings.EmailTo.isEmpty()) {
    message = QStringLiteral("A To: address needs to be specified.");
  }
  if (settings.EmailServer.isEmpty()) {
    message = QStringLiteral("An SMTP server needs to be specified.");
  }
  if (settings.EmailLogin) {
    if (settings.EmailUser.isEmpty()) {
      message = QStringLiteral("A Username needs to be specified.");
    }
    if (settings.EmailPassword.isEmpty()) {
      message = QStringLiteral("A Password needs to be specified.");
    }
  }
  if (message.isEmpty()) {
    return true;
  }
  ui.showMessage(message);
  return false;
}

}  // namespace vigilor

#include "UserManual.h"

#include "Shell.h"
#include "Ui.h"

#include <QFileInfo>

namespace vigilor {

void openUserManual(Shell& shell, Ui& ui, const QString& path, const QObject* context) {
  if (!QFileInfo::exists(path)) {
    ui.showMessage(
        QStringLiteral("The help file cannot be located. Please shut down Vigilor and restart.\n\n"
                       "Vigilor motion capture for Linux, by the Vigilor developers"));
    return;
  }
  // Without a word the user would see nothing happen; the path lets them
  // open the manual by hand.
  shell.openDocument(path, context, [&ui, path](OpenFailure failure) {
    const QString reason = failure == OpenFailure::kNoProgram
                               ? QStringLiteral("no program to show it was found.")
                               : QStringLiteral("the program to show it reported an error.");
    ui.showMessage(QStringLiteral("The help file could not be opened: %1\n\n%2").arg(reason, path));
  });
}

}  // namespace vigilor

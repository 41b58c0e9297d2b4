/*
 * Opens a path or URL in the desktop's default application, returning whether that started.
 */
#include "Shell.h"

#include <QDesktopServices>
#include <QUrl>

namespace vigilor {

bool DesktopShell::openDocument(const QString& pathOrUrl) {
  const QUrl url = QUrl::fromUserInput(pathOrUrl);
  return QDesktopServices::openUrl(url);
}

}  // namespace vigilor

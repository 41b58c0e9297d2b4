#include "DesktopShell.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace vigilor {

bool DesktopShell::openDocument(const QString& pathOrUrl) {
  // An existing file stays a file whatever its name looks like (blanks,
  // "#", a relative path that would pass for a host name).
  const QFileInfo file(pathOrUrl);
  const QUrl url =
      file.exists() ? QUrl::fromLocalFile(file.absoluteFilePath()) : QUrl::fromUserInput(pathOrUrl);
  return QDesktopServices::openUrl(url);
}

bool DesktopShell::startProgram(const QString& path) { return QProcess::startDetached(path, {}); }

}  // namespace vigilor

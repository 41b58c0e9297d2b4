#include "HelpFile.h"

#include "FilePaths.h"

#include <QFile>
#include <QFileInfo>

namespace vigilor {

QString HelpFilePathFor(const QString& executablePath) {
  return ReplaceExtension(executablePath, QStringLiteral(".html"));
}

void WriteHelpFileIfAbsent(const QString& path) {
  if (QFileInfo::exists(path)) {
    return;
  }
  QFile manual(QStringLiteral(":/help/vigilor.html"));
  QFile out(path);
  if (manual.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly)) {
    const QByteArray bytes = manual.readAll();
    if (out.write(bytes) != bytes.size()) {
      out.remove();
    }
  }
}

}  // namespace vigilor

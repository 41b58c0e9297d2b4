#include "HelpFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vigilor {

void WriteHelpFileIfAbsent(const QString& path) {
  if (QFileInfo::exists(path)) {
    return;
  }
  QDir().mkpath(QFileInfo(path).absolutePath());  // a first run's cache folder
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

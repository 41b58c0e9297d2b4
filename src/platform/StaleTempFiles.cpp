/*
 * Deletes the program's temporary files beside a target path once they are over a minute old, so
 * leftover ones do not pile up in that folder.
 */
#include "StaleTempFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vigilor {

namespace {
constexpr qint64 kStaleAfterSeconds = 60;
}

void removeStaleTempFilesBeside(const QString& targetPath) {
  const QDir folder = QFileInfo(targetPath).absoluteDir();
  // Files modified within the last 60 seconds are kept, such as one still being written.
  const QDateTime staleBefore = QDateTime::currentDateTimeUtc().addSecs(-kStaleAfterSeconds);
  const QFileInfoList candidates =
      folder.entryInfoList({QStringLiteral(".vigilor-*.tmp")},
                           QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
  for (const QFileInfo& candidate : candidates) {
    if (candidate.lastModified().toUTC() < staleBefore) {
      QFile::remove(candidate.absoluteFilePath());  // a file we may not remove simply stays
    }
  }
}

}  // namespace vigilor

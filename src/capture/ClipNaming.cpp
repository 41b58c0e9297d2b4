/*
 * Builds a clip's file name from the stem, a start stamp and the extension, with " (n)" counted up
 * from 2 until `taken` reports the name free.
 */
#include "ClipNaming.h"

#include "FilePaths.h"

#include <QLocale>

namespace vigilor {

QString ClipFileName(const QString& videoFile, const QDateTime& start,
                     const std::function<bool(const QString&)>& taken) {
  const QString stem = PathWithoutExtension(videoFile);
  const QString extension = videoFile.mid(stem.size());
  // QLocale::c() keeps the stamp the same whatever the system's locale.
  const QString dated =
      stem + QLatin1Char(' ') + QLocale::c().toString(start, QStringLiteral("yyyy-MM-dd hh-mm-ss"));
  QString name = dated + extension;
  for (int n = 2; taken(name); ++n) {
    name = dated + QStringLiteral(" (%1)").arg(n) + extension;
  }
  return name;
}

}  // namespace vigilor

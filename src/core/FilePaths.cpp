#include "FilePaths.h"

namespace vigilor {

QString ReplaceExtension(const QString& path, const QString& extension) {
  const qsizetype nameStart = path.lastIndexOf(QLatin1Char('/')) + 1;
  const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
  const QString stem = dot > nameStart ? path.left(dot) : path;
  return stem + extension;
}

}  // namespace vigilor

/*
 * Splits the extension off a path's file name only.
 */
#include "FilePaths.h"

namespace vigilor {

QString PathWithoutExtension(const QString& path) {
  const qsizetype nameStart = path.lastIndexOf(QLatin1Char('/')) + 1;
  const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
  // In "a.d/f" the dot (1) precedes nameStart (4), so nothing is cut.
  return dot >= nameStart ? path.left(dot) : path;
}

QString ReplaceExtension(const QString& path, const QString& extension) {
  return PathWithoutExtension(path) + extension;
}

}  // namespace vigilor

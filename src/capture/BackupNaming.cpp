/*
 * Turns a video file's path and a number into its backup name, ending ".tmp" or "~n.tmp".
 */
#include "BackupNaming.h"

#include "FilePaths.h"

namespace vigilor {

QString BackupFileName(const QString& videoFile, int n) {
  const QString stem = PathWithoutExtension(videoFile);
  return n == 0 ? stem + QStringLiteral(".tmp") : stem + QStringLiteral("~%1.tmp").arg(n);
}

}  // namespace vigilor

#include "StaleTempFiles.h"

#include "NativeFile.h"
#include "RawFiles.h"

#include <QByteArray>
#include <QDateTime>

#include <cstdint>

#include <fnmatch.h>

namespace vigilor {

namespace {

constexpr std::int64_t kStaleAfterMs = 60'000;

}  // namespace

void removeStaleTempFilesBeside(const QString& targetPath) {
  // The folder as the writer finds it, by the path's exact bytes.
  const qsizetype slash = targetPath.lastIndexOf(QLatin1Char('/'));
  const QString folderText = slash < 0 ? QStringLiteral(".") : targetPath.left(slash);
  QByteArray folder = nativePath(folderText.isEmpty() ? QStringLiteral("/") : folderText);
  const std::vector<QByteArray> names = listEntryNames(folder);
  folder += '/';
  const std::int64_t staleBeforeMs = QDateTime::currentMSecsSinceEpoch() - kStaleAfterMs;
  for (const QByteArray& name : names) {
    if (::fnmatch(".vigilor-*.tmp", name.constData(), FNM_PERIOD) != 0) {
      continue;
    }
    const QByteArray path = folder + name;
    const std::optional<RegularFileFacts> facts = regularFileFacts(path);
    if (facts && facts->modifiedMs < staleBeforeMs) {
      unlinkFile(path, nullptr);  // a file we may not remove simply stays
    }
  }
}

}  // namespace vigilor

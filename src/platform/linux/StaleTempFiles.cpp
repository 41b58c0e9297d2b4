#include "StaleTempFiles.h"

#include "NativeFile.h"

#include <QByteArray>

#include <ctime>
#include <memory>

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vigilor {

namespace {

constexpr std::time_t kStaleAfterSeconds = 60;

struct DirClose {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

}  // namespace

void removeStaleTempFilesBeside(const QString& targetPath) {
  // The folder as the writer finds it, by the path's exact bytes.
  const qsizetype slash = targetPath.lastIndexOf(QLatin1Char('/'));
  const QString folderText = slash < 0 ? QStringLiteral(".") : targetPath.left(slash);
  QByteArray folder = nativePath(folderText.isEmpty() ? QStringLiteral("/") : folderText);
  const std::unique_ptr<DIR, DirClose> dir(::opendir(folder.constData()));
  if (!dir) {
    return;
  }
  folder += '/';
  const std::time_t staleBefore = std::time(nullptr) - kStaleAfterSeconds;
  while (const dirent* entry = ::readdir(dir.get())) {
    if (::fnmatch(".vigilor-*.tmp", entry->d_name, FNM_PERIOD) != 0) {
      continue;
    }
    const QByteArray path = folder + entry->d_name;
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0 || !S_ISREG(info.st_mode)) {
      continue;
    }
    if (info.st_mtime < staleBefore) {
      ::unlink(path.constData());  // a file we may not remove simply stays
    }
  }
}

}  // namespace vigilor

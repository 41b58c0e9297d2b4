/*
 * Lists folders, reads file facts and unlinks files through POSIX calls on raw path bytes; each
 * function reports failure by its return value alone.
 */
#include "RawFiles.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vigilor {
namespace {

struct DirClose {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

// A file with st_blocks of 8 therefore takes 4096 bytes.
constexpr std::int64_t kStatBlockBytes = 512;  // st_blocks counts these, whatever the disk

}  // namespace

std::vector<QByteArray> listEntryNames(const QByteArray& folder) {
  std::vector<QByteArray> names;
  // The unique_ptr closes the directory on every return.
  const std::unique_ptr<DIR, DirClose> dir(::opendir(folder.constData()));
  if (!dir) {
    return names;
  }
  while (const dirent* entry = ::readdir(dir.get())) {
    const QByteArray name(entry->d_name);
    if (name != "." && name != "..") {
      names.push_back(name);
    }
  }
  return names;
}

std::optional<RegularFileFacts> regularFileFacts(const QByteArray& path) {
  struct stat info {};
  // lstat does not follow links, so a link even to a regular file gives nothing.
  if (::lstat(path.constData(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return std::nullopt;
  }
  // Whole seconds times 1000 plus truncated nanoseconds: 5 s and 1,999,999 ns give 5001 ms.
  return RegularFileFacts{
      .allocatedBytes = static_cast<std::int64_t>(info.st_blocks) * kStatBlockBytes,
      .modifiedMs = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000 +
                    static_cast<std::int64_t>(info.st_mtim.tv_nsec / 1'000'000)};
}

bool unlinkFile(const QByteArray& path, QString* error) {
  if (::unlink(path.constData()) == 0) {
    return true;
  }
  // strerror reads errno straight after the failed unlink, before another call can change it.
  if (error != nullptr) {
    *error = QString::fromLocal8Bit(std::strerror(errno));
  }
  return false;
}

}  // namespace vigilor

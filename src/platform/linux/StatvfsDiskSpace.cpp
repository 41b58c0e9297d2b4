/*
 * Answers a folder's free bytes and its disk from stat and statvfs; if either call fails there is
 * no answer at all, not a partial one.
 */
#include "StatvfsDiskSpace.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

namespace vigilor {

std::optional<DiskFree> StatvfsDiskSpace::freeAt(const QByteArray& folder) const {
  struct stat info {};
  struct statvfs space {};
  if (::stat(folder.constData(), &info) != 0 || ::statvfs(folder.constData(), &space) != 0) {
    return std::nullopt;
  }
  // Available blocks times the fragment size: 1000 blocks of 4096 bytes give 4096000 free bytes.
  return DiskFree{.disk = static_cast<std::uint64_t>(info.st_dev),
                  .freeBytes = static_cast<std::int64_t>(space.f_bavail) *
                               static_cast<std::int64_t>(space.f_frsize)};
}

}  // namespace vigilor

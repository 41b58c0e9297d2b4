#pragma once

#include "DiskSpace.h"
#include "RawFiles.h"

#include <utility>

namespace vigilor::test {

// A disk of `capacityBytes` made of one real folder: its free space is the
// capacity less what the regular files in the folder take. For machines
// where a test cannot mount a small file system of its own.
class SimulatedDiskSpace : public DiskSpace {
 public:
  SimulatedDiskSpace(QByteArray folder, std::int64_t capacityBytes)
      : folder_(std::move(folder)), capacityBytes_(capacityBytes) {}

  std::optional<DiskFree> freeAt(const QByteArray& folder) const override {
    if (folder != folder_) {
      return std::nullopt;
    }
    std::int64_t used = 0;
    for (const QByteArray& name : listEntryNames(folder_)) {
      if (const auto facts = regularFileFacts(folder_ + '/' + name)) {
        used += facts->allocatedBytes;
      }
    }
    return DiskFree{.disk = 1, .freeBytes = capacityBytes_ - used};
  }

 private:
  QByteArray folder_;
  std::int64_t capacityBytes_;
};

}  // namespace vigilor::test

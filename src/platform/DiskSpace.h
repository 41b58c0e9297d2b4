#pragma once

#include <QByteArray>

#include <cstdint>
#include <optional>

namespace vigilor {

// The disk a folder is on and the space free on it for this user.
struct DiskFree {
  std::uint64_t disk = 0;  // the same number for two folders of one file system
  std::int64_t freeBytes = 0;
};

// Asks the system how much room a folder's disk has left. Called from a
// worker thread, so implementations keep no state between calls.
class DiskSpace {
 public:
  virtual ~DiskSpace() = default;
  virtual std::optional<DiskFree> freeAt(const QByteArray& folder) const = 0;
};

}  // namespace vigilor

#pragma once

#include "DiskSpace.h"

namespace vigilor {

// Free space from statvfs (the blocks a user who is not root may still
// take) and the disk from the folder's device number.
class StatvfsDiskSpace : public DiskSpace {
 public:
  std::optional<DiskFree> freeAt(const QByteArray& folder) const override;
};

}  // namespace vigilor

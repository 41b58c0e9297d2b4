#pragma once

#include <QString>

#include <cstdint>

namespace vigilor {

// What the last storage check measured, for the configuration dialog.
struct StorageUse {
  bool measured = false;
  std::int64_t freeBytes = 0;  // on the fullest disk we write to
  std::int64_t ownBytes = 0;   // our snapshots and clips together
};

// What the storage guard tells the window.
class StorageGuardView {
 public:
  virtual ~StorageGuardView() = default;
  // Once each time the limits stop being reachable with our own files.
  virtual void showStorageShortfall(const QString& text) = 0;
  // A check has measured: StorageGuard::lastUse() holds what it found.
  virtual void storageMeasured() = 0;
};

}  // namespace vigilor

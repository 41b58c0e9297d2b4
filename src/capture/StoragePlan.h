#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <map>
#include <vector>

namespace vigilor {

// One of our own files as the check found it.
struct OwnFile {
  QByteArray path;
  std::uint64_t disk = 0;  // DiskFree::disk of its folder
  std::int64_t bytes = 0;  // what deleting it gives back
  std::int64_t modifiedMs = 0;
};

// The limits, in bytes and milliseconds; 0 switches a cap or the age off.
struct StorageLimits {
  std::int64_t keepFreeBytes = 0;
  std::int64_t maxTotalBytes = 0;
  std::int64_t maxAgeMs = 0;
};

struct PlannedDeletion {
  OwnFile file;
  QString reason;
};

struct StoragePlan {
  std::vector<PlannedDeletion> deletions;  // oldest first
  // False when even with every deletion a disk keeps less than
  // keepFreeBytes free or our files stay above maxTotalBytes.
  bool limitsMet = true;
  std::int64_t ownBytesAfter = 0;
};

// Which of `files` to delete, oldest modification time first (ties by path),
// until every limit holds: files older than maxAgeMs go, then the oldest
// until each disk in `freeBytes` has keepFreeBytes free and our files take at
// most maxTotalBytes. A file in `kept` is never chosen, whatever its age.
StoragePlan PlanStorage(std::vector<OwnFile> files, std::map<std::uint64_t, std::int64_t> freeBytes,
                        const StorageLimits& limits, std::int64_t nowMs,
                        const std::vector<QByteArray>& kept);

}  // namespace vigilor

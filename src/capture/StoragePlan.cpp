/*
 * Chooses which of our files to delete so the storage limits hold, without touching the disk.
 * PlanStorage sorts the files oldest first and totals their bytes. It then walks them, skipping
 * any in `kept`, and gives each one the first reason that applies: too old, its disk short of free
 * space, or our total above its cap. Each deletion is credited to its disk's free bytes and taken
 * off the running total before the next file is judged. limitsMet is worked out from those final
 * figures.
 */
#include "StoragePlan.h"

#include <algorithm>

namespace vigilor {

namespace {

constexpr std::int64_t kMiB = std::int64_t{1024} * 1024;
constexpr std::int64_t kDayMs = 86'400'000;

bool anyDiskShort(const std::map<std::uint64_t, std::int64_t>& freeBytes, std::int64_t keep) {
  return std::any_of(freeBytes.begin(), freeBytes.end(),
                     [keep](const auto& disk) { return disk.second < keep; });
}

}  // namespace

StoragePlan PlanStorage(std::vector<OwnFile> files, std::map<std::uint64_t, std::int64_t> freeBytes,
                        const StorageLimits& limits, std::int64_t nowMs,
                        const std::vector<QByteArray>& kept) {
  // Ties on modification time fall back to the path, so the deletion order is the same on every
  // run.
  std::sort(files.begin(), files.end(), [](const OwnFile& a, const OwnFile& b) {
    return a.modifiedMs != b.modifiedMs ? a.modifiedMs < b.modifiedMs : a.path < b.path;
  });
  StoragePlan plan;
  for (const OwnFile& file : files) {
    plan.ownBytesAfter += file.bytes;
  }
  for (const OwnFile& file : files) {
    if (std::find(kept.begin(), kept.end(), file.path) != kept.end()) {
      continue;
    }
    QString reason;
    const auto disk = freeBytes.find(file.disk);
    // A file whose disk is missing from `freeBytes` can still go for its age or for the total, but
    // never for free space.
    if (limits.maxAgeMs > 0 && nowMs - file.modifiedMs > limits.maxAgeMs) {
      reason = QStringLiteral("older than %1 days").arg(limits.maxAgeMs / kDayMs);
    } else if (disk != freeBytes.end() && disk->second < limits.keepFreeBytes) {
      reason = QStringLiteral("to keep %1 MiB free").arg(limits.keepFreeBytes / kMiB);
    } else if (limits.maxTotalBytes > 0 && plan.ownBytesAfter > limits.maxTotalBytes) {
      reason = QStringLiteral("our files above %1 MiB").arg(limits.maxTotalBytes / kMiB);
    } else {
      continue;
    }
    // Crediting the bytes here lets a limit stop further deletions. With a 100 MiB cap and files
    // of 60 and 50 MiB, the 110 MiB total removes the older file, which leaves 50 MiB, so the
    // newer file stays.
    if (disk != freeBytes.end()) {
      disk->second += file.bytes;
    }
    plan.ownBytesAfter -= file.bytes;
    plan.deletions.push_back({file, reason});
  }
  // Every disk in `freeBytes` is checked, including disks that hold none of our files.
  plan.limitsMet = !anyDiskShort(freeBytes, limits.keepFreeBytes) &&
                   (limits.maxTotalBytes <= 0 || plan.ownBytesAfter <= limits.maxTotalBytes);
  return plan;
}

}  // namespace vigilor

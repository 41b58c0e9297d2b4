/*
 * Enforces the storage limits on a worker thread. check() converts settings into a Request and
 * replaces the pending one. run() takes it, unlocks, and calls serve(). serve() lists our files on
 * each disk, asks PlanStorage what to delete, deletes with deleteFile(), and measures again. The
 * Outcome is posted back to the UI thread's report(). mutex_ guards pending_, kept_, busy_ and
 * stopping_, so the kept list can change while a check runs.
 */
#include "StorageGuard.h"

#include "BackupNaming.h"
#include "ByteText.h"
#include "RawFiles.h"

#include <QLocale>
#include <QMetaObject>

#include <algorithm>
#include <limits>
#include <map>
#include <utility>

namespace vigilor {

namespace {

constexpr std::int64_t kMiB = std::int64_t{1024} * 1024;
constexpr std::int64_t kDayMs = 86'400'000;

QByteArray timeText(std::int64_t ms) {
  return QLocale::c()
      .toString(QDateTime::fromMSecsSinceEpoch(ms), QStringLiteral("yyyy-MM-dd hh:mm:ss"))
      .toLatin1();
}

}  // namespace

const QString StorageGuard::kShortfallText = QStringLiteral(
    "The storage limits cannot be met by deleting our own snapshots and clips: the disk is "
    "full of other files.");

StorageGuard::StorageGuard(const DiskSpace& space, QString logFile, StorageGuardView& view)
    : space_(space), log_(std::move(logFile)), view_(view), worker_([this] { run(); }) {}

StorageGuard::~StorageGuard() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
    pending_.reset();
  }
  changed_.notify_all();
  worker_.join();
}

void StorageGuard::check(const Settings& settings, const QDateTime& now,
                         const std::vector<QString>& kept) {
  // Negative settings count as 0. MB become bytes (500 gives 524288000) and days become
  // milliseconds.
  Request request{.own = OwnFiles(settings.SnapFile, settings.VideoFile, monthNames_),
                  .limits = {.keepFreeBytes = std::max<std::int64_t>(settings.KeepFreeMB, 0) * kMiB,
                             .maxTotalBytes = std::max<std::int64_t>(settings.MaxTotalMB, 0) * kMiB,
                             .maxAgeMs = std::max<std::int64_t>(settings.MaxAgeDays, 0) * kDayMs},
                  .mayDelete = settings.StorageGuard,
                  .nowMs = now.toMSecsSinceEpoch()};
  // The kept list is updated before the request is queued, so the worker never serves this request
  // with an older list.
  keep(kept);
  {
    const std::lock_guard lock(mutex_);
    // Only the latest request counts; one not yet taken is overwritten.
    pending_ = std::move(request);
  }
  changed_.notify_all();
}

std::vector<QString> StorageGuard::keptFiles(const QString& fileBeingWritten,
                                             const QString& lastSnapshot) {
  // An empty last snapshot is still added here; keep() drops empty paths.
  std::vector<QString> kept{lastSnapshot};
  if (fileBeingWritten.isEmpty()) {
    return kept;
  }
  kept.push_back(fileBeingWritten);
  // Backup numbers 0 through kMostBackupNumber inclusive are kept.
  for (int n = 0; n <= kMostBackupNumber; ++n) {
    kept.push_back(BackupFileName(fileBeingWritten, n));
  }
  return kept;
}

void StorageGuard::keep(const std::vector<QString>& kept) {
  std::vector<QByteArray> paths;
  for (const QString& path : kept) {
    if (!path.isEmpty()) {
      // Paths are stored as bytes so they compare directly with the listed paths.
      paths.push_back(bytesFromText(path));
    }
  }
  const std::lock_guard lock(mutex_);
  kept_ = std::move(paths);
}

void StorageGuard::waitUntilIdle() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return !pending_ && !busy_; });
}

void StorageGuard::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || pending_; });
    if (stopping_) {
      return;
    }
    // The request is taken and the lock released while serving, so check() and keep() are not
    // blocked by a long listing.
    const Request request = std::move(*pending_);
    pending_.reset();
    busy_ = true;
    lock.unlock();
    const Outcome outcome = serve(request);
    // The outcome is queued to uiContext_, so report() runs on the UI thread.
    QMetaObject::invokeMethod(
        &uiContext_, [this, outcome] { report(outcome); }, Qt::QueuedConnection);
    lock.lock();
    // busy_ is cleared only after the outcome is posted, and the notify wakes waitUntilIdle().
    busy_ = false;
    changed_.notify_all();
  }
}

StorageGuard::Outcome StorageGuard::serve(const Request& request) {
  std::vector<OwnFile> files;
  // Free space is keyed by disk id, so two folders on one disk give a single entry.
  std::map<std::uint64_t, std::int64_t> freeBytes;
  for (const QByteArray& folder : request.own.folders()) {
    const std::optional<DiskFree> disk = space_.freeAt(folder);
    if (!disk) {
      continue;  // a folder that is not there holds nothing of ours
    }
    freeBytes[disk->disk] = disk->freeBytes;
    // Only names of ours are looked at further, so a big folder of other
    // files costs one listing.
    for (const QByteArray& name : listEntryNames(folder)) {
      if (request.own.kindOf(folder, name) == OwnFiles::Kind::kNotOurs) {
        continue;
      }
      const QByteArray path = folder.endsWith('/') ? folder + name : folder + '/' + name;
      if (const std::optional<RegularFileFacts> facts = regularFileFacts(path)) {
        files.push_back({path, disk->disk, facts->allocatedBytes, facts->modifiedMs});
      }
    }
  }
  Outcome outcome;
  if (freeBytes.empty()) {
    // When no folder exists, the default outcome is unmeasured with limits met, so nothing is
    // shown.
    return outcome;
  }
  std::vector<QByteArray> kept;
  {
    const std::lock_guard lock(mutex_);
    // kept_ is copied under the lock; stillKept() checks again just before each delete.
    kept = kept_;
  }
  StoragePlan plan = PlanStorage(files, freeBytes, request.limits, request.nowMs, kept);
  std::int64_t ownBytes = 0;
  for (const OwnFile& file : files) {
    ownBytes += file.bytes;
  }
  // Without permission to delete, the plan is used for nothing. ownBytes stays the listed total
  // and limitsMet stays true, so no shortfall is shown.
  if (request.mayDelete) {
    for (const PlannedDeletion& deletion : plan.deletions) {
      {
        const std::lock_guard lock(mutex_);
        // Stopping is checked between deletions, so the destructor waits for at most one more
        // deletion.
        if (stopping_) {
          break;
        }
      }
      deleteFile(deletion);
    }
    outcome.limitsMet = plan.limitsMet;
    ownBytes = plan.ownBytesAfter;
  }
  // Measured again after the deletions: other programs write too.
  std::int64_t fullest = std::numeric_limits<std::int64_t>::max();
  // The smallest free space over our folders is reported. If none can be measured, it stays at the
  // int64 maximum.
  for (const QByteArray& folder : request.own.folders()) {
    if (const std::optional<DiskFree> disk = space_.freeAt(folder)) {
      fullest = std::min(fullest, disk->freeBytes);
    }
  }
  outcome.use = {.measured = true, .freeBytes = fullest, .ownBytes = ownBytes};
  return outcome;
}

// Deletes one planned file unless, since it was listed, it became one that
// must stay or was written again.
void StorageGuard::deleteFile(const PlannedDeletion& deletion) {
  const OwnFile& file = deletion.file;
  // A file added to the kept list since planning is skipped.
  if (stillKept(file.path)) {
    return;
  }
  const std::optional<RegularFileFacts> now = regularFileFacts(file.path);
  // A changed time or size means the file was rewritten after listing, so the plan no longer
  // applies to it.
  if (!now || now->modifiedMs != file.modifiedMs || now->allocatedBytes != file.bytes) {
    return;
  }
  QString error;
  const QByteArray stamp = timeText(QDateTime::currentMSecsSinceEpoch());
  if (unlinkFile(file.path, &error)) {
    log_.append(stamp + " deleted " + file.path + " (" + QByteArray::number(file.bytes) +
                " bytes, modified " + timeText(file.modifiedMs) + "): " + deletion.reason.toUtf8());
  } else {
    log_.append(stamp + " could not delete " + file.path + ": " + error.toUtf8());
  }
}

bool StorageGuard::stillKept(const QByteArray& path) {
  const std::lock_guard lock(mutex_);
  return std::find(kept_.begin(), kept_.end(), path) != kept_.end();
}

void StorageGuard::report(const Outcome& outcome) {
  if (outcome.use.measured) {
    lastUse_ = outcome.use;
    view_.storageMeasured();
  }
  // The shortfall notice is shown once and shown again only after a check meets the limits and a
  // later one fails.
  if (outcome.limitsMet) {
    shortfallShown_ = false;
  } else if (!shortfallShown_) {
    shortfallShown_ = true;
    view_.showStorageShortfall(kShortfallText);
  }
}

}  // namespace vigilor

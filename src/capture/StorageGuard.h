#pragma once

#include "DiskSpace.h"
#include "OwnFiles.h"
#include "Settings.h"
#include "StorageGuardView.h"
#include "StorageLog.h"
#include "StoragePlan.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace vigilor {

// Keeps the disks we write to from filling up: with Guard set, deletes the
// oldest of our own files (see OwnFiles) until KeepFreeMB, MaxTotalMB and
// MaxAgeDays hold (see PlanStorage), and records each deletion in the log.
// Listing and deleting run on a worker thread of its own, so a folder of
// many thousands of files never holds up the UI thread: check() only hands
// over a request and returns; results come back through the UI thread's
// event loop.
class StorageGuard {
 public:
  static const QString kShortfallText;

  StorageGuard(const DiskSpace& space, QString logFile, StorageGuardView& view);
  ~StorageGuard();
  StorageGuard(const StorageGuard&) = delete;
  StorageGuard& operator=(const StorageGuard&) = delete;

  // UI thread. Asks for a check with these settings, never waiting: a
  // request already waiting is replaced by this one. `kept` are files that
  // must stay whatever their age (the file being written, the snapshot a
  // message may still read). With Guard off the check only measures.
  void check(const Settings& settings, const QDateTime& now, const std::vector<QString>& kept);
  // UI thread. Files that must stay from now on, also for a check already
  // under way (a recording is about to create its file).
  void keep(const std::vector<QString>& kept);

  StorageUse lastUse() const { return lastUse_; }

  // What must stay while `fileBeingWritten` is recorded: the file itself and
  // every backup a recording of it may have moved aside (it goes back if the
  // new file cannot be built), and the last snapshot.
  static std::vector<QString> keptFiles(const QString& fileBeingWritten,
                                        const QString& lastSnapshot);

  // Blocks until no check waits or runs. For tests and benchmarks only.
  void waitUntilIdle();

 private:
  struct Request {
    OwnFiles own;
    StorageLimits limits;
    bool mayDelete = false;
    std::int64_t nowMs = 0;
  };
  struct Outcome {
    StorageUse use;
    bool limitsMet = true;
  };

  void run();
  Outcome serve(const Request& request);
  void deleteFile(const PlannedDeletion& deletion);
  bool stillKept(const QByteArray& path);
  void report(const Outcome& outcome);  // UI thread

  const DiskSpace& space_;
  StorageLog log_;  // worker thread only
  StorageGuardView& view_;
  OwnFiles::MonthNames monthNames_ = OwnFiles::localeMonthNames();
  QObject uiContext_;  // results are delivered through it, and dropped with it
  StorageUse lastUse_;
  bool shortfallShown_ = false;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<Request> pending_;
  std::vector<QByteArray> kept_;
  bool busy_ = false;
  bool stopping_ = false;
  std::thread worker_;  // last: starts after everything it uses
};

}  // namespace vigilor

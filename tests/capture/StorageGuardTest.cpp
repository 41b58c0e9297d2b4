/*
 * Tests the storage guard end to end on one small disk. Each test writes files of chosen sizes and
 * ages into the disk's folder and points the snapshot and video settings at that folder, so that
 * file names decide which files count as the guard's own. It then runs a check and inspects which
 * files remain, what the view was told and what the log holds. `runCheck` calls `check`, waits for
 * the guard's worker to go idle, then processes events so the queued result reaches the view;
 * assertions come only after it. The last test covers the size-capped log on its own.
 */
#include "StorageGuard.h"

#include "ByteText.h"
#include "SimulatedDiskSpace.h"
#include "StatvfsDiskSpace.h"
#include "TempDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace vigilor {
namespace {

constexpr std::int64_t kMiB = 1024 * 1024;
constexpr std::int64_t kDayS = 86'400;
// 64 KiB, so sixteen snapshots make exactly 1 MiB, the cap used by the total-size test.
constexpr qsizetype kSnapshotBytes = 64 * 1024;

// A small disk for the files: a tmpfs of its own where the test may mount
// one (as root), else a folder whose free space is simulated at the seam.
class SmallDisk {
 public:
  // The folder is made first; a tmpfs of `bytes` is mounted on it only when the effective user is
  // root and `mount` exits with 0. In every other case the free space is simulated for the same
  // folder and size, so the free-space tests also run without root.
  SmallDisk(const QString& folder, std::int64_t bytes) : folder_(folder) {
    QDir().mkpath(folder_);
    if (::geteuid() == 0 &&
        QProcess::execute(
            QStringLiteral("mount"),
            {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
             QStringLiteral("size=%1").arg(bytes), QStringLiteral("tmpfs"), folder_}) == 0) {
      // Set only after a successful mount, so the destructor unmounts nothing it did not mount.
      mounted_ = true;
      space_ = std::make_unique<StatvfsDiskSpace>();
    } else {
      space_ = std::make_unique<test::SimulatedDiskSpace>(bytesFromText(folder_), bytes);
    }
  }
  ~SmallDisk() {
    if (mounted_) {
      // `-l` detaches the mount at once even if something still holds it open.
      QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), folder_});
    }
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  const DiskSpace& space() const { return *space_; }
  // Asks the same `DiskSpace` the guard was given, so the test sees the free space the guard sees.
  std::int64_t freeBytes() const { return space_->freeAt(bytesFromText(folder_))->freeBytes; }
  QByteArray path(const QByteArray& name) const { return bytesFromText(folder_) + '/' + name; }

 private:
  QString folder_;
  bool mounted_ = false;
  std::unique_ptr<DiskSpace> space_;
};

// Records each shortfall text the guard shows and counts its measurements, so tests can check how
// often a shortfall is reported.
class ShortfallTexts : public StorageGuardView {
 public:
  void showStorageShortfall(const QString& text) override { texts.push_back(text); }
  void storageMeasured() override { ++measures; }
  std::vector<QString> texts;
  int measures = 0;
};

bool exists(const QByteArray& path) {
  struct stat info {};
  // `lstat` does not follow links, so a symlink counts as present even when its target is gone.
  return ::lstat(path.constData(), &info) == 0;
}

// The snapshot base `door.jpg` and the video file `door.avi` lie in the disk folder, which makes
// names such as `door1.jpg` the guard's own; 2 MiB must stay free on the 4 MiB disk.
struct StorageGuardTest : testing::Test {
  StorageGuardTest() {
    settings.SnapFile = textFromBytes(disk.path("door.jpg"));
    settings.VideoFile = textFromBytes(disk.path("door.avi"));
    settings.StorageGuard = true;
    settings.KeepFreeMB = 2;
  }

  // A file `ageS` seconds old, `bytes` long.
  void write(const QByteArray& name, qsizetype bytes, std::int64_t ageS) {
    const QByteArray path = disk.path(name);
    ASSERT_TRUE(test::TempDir::writeNativeBytes(path, QByteArray(bytes, 'x'))) << name.constData();
    // Both access and modification times are set to `now` minus `ageS`, and `now` is the instant
    // passed to `check`, so each file's age is exact. `AT_SYMLINK_NOFOLLOW` would stamp a link
    // itself rather than its target.
    const timespec when{.tv_sec = static_cast<time_t>(now.toSecsSinceEpoch() - ageS), .tv_nsec = 0};
    const timespec times[2] = {when, when};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.constData(), times, AT_SYMLINK_NOFOLLOW), 0);
  }
  void runCheck(const std::vector<QString>& kept = {}) {
    guard.check(settings, now, kept);
    // Waiting first puts the result into the event queue before `processEvents` runs, so the view
    // has it afterwards.
    guard.waitUntilIdle();
    QCoreApplication::processEvents();  // the result comes back as a queued call
  }
  QByteArray log() const { return test::TempDir::readBytes(logFile); }

  test::TempDir dir;
  // Members are built in declaration order: the disk needs `dir`, and the guard (declared last)
  // needs the disk's space and the view. The guard is therefore destroyed before both of them.
  SmallDisk disk{dir.path(QStringLiteral("disk")), 4 * kMiB};
  QString logFile = dir.path(QStringLiteral("vigilor-storage.log"));
  QDateTime now = QDateTime::currentDateTime();
  Settings settings;
  ShortfallTexts view;
  StorageGuard guard{disk.space(), logFile, view};
};

TEST_F(StorageGuardTest, ALongRunOfNumberedSnapshotsKeepsTheFreeSpaceAndTheNewestFiles) {
  // None of these names is the guard's: a text file, the snapshot base itself, a name with an
  // extra suffix, and one that differs in case. They are old but must survive.
  const std::vector<QByteArray> others{"notes.txt", "door.jpg", "door17.jpg.bak", "Door5.jpg"};
  for (const QByteArray& name : others) {
    // Together they take 512 KiB of the 4 MiB disk.
    write(name, 128 * 1024, 30 * kDayS);
  }
  constexpr int kSnapshots = 120;  // 7.5 MiB on a disk of 4
  for (int n = 1; n <= kSnapshots; ++n) {
    // Snapshot n is `kSnapshots - n` seconds old, so a higher number is newer; the last one has
    // age 0.
    write("door" + QByteArray::number(n) + ".jpg", kSnapshotBytes, kSnapshots - n);
    runCheck();
    // Checked after each snapshot, so the free space must hold at every step, not only at the end.
    ASSERT_GE(disk.freeBytes(), 2 * kMiB) << "after snapshot " << n;
  }
  // The newest are all there, from the oldest kept on without a gap.
  int oldestKept = kSnapshots;
  // Walks down from the newest while the next older number still exists, which finds the oldest
  // snapshot of the unbroken newest run.
  while (oldestKept > 1 &&
         exists(disk.path("door" + QByteArray::number(oldestKept - 1) + ".jpg"))) {
    --oldestKept;
  }
  // At least eleven of the newest snapshots must survive; the guard may not clear more than it
  // needs.
  EXPECT_LT(oldestKept, kSnapshots - 10);
  for (int n = 1; n < oldestKept; ++n) {
    EXPECT_FALSE(exists(disk.path("door" + QByteArray::number(n) + ".jpg"))) << n;
  }
  for (const QByteArray& name : others) {
    EXPECT_TRUE(exists(disk.path(name))) << name.constData();
  }
  EXPECT_TRUE(view.texts.empty());
  // The first log line is the first deletion, which must be the oldest snapshot, deleted for the
  // free-space limit.
  const QByteArray firstLine = log().left(log().indexOf('\n'));
  EXPECT_TRUE(firstLine.contains(" deleted " + disk.path("door1.jpg") + " ("))
      << firstLine.constData();
  EXPECT_TRUE(firstLine.endsWith("): to keep 2 MiB free")) << firstLine.constData();
  // One log line per deleted file: snapshots 1 to `oldestKept - 1` were deleted, and nothing else
  // was.
  EXPECT_EQ(log().count('\n'), oldestKept - 1);
}

TEST_F(StorageGuardTest, MaxTotalAloneKeepsTheNewestWithinTheCap) {
  // A free-space limit of 0 leaves only the total cap active.
  settings.KeepFreeMB = 0;
  settings.MaxTotalMB = 1;
  for (int n = 1; n <= 40; ++n) {
    // Forty 64 KiB clips take 2.5 MiB; clip n is `100 - n` seconds old, so a higher number is
    // newer.
    write("door 2026-01-01 00-00-" + QByteArray::number(10 + n) + ".avi", kSnapshotBytes, 100 - n);
  }
  runCheck();
  // The first and last of the 24 oldest clips are checked as gone.
  EXPECT_FALSE(exists(disk.path("door 2026-01-01 00-00-11.avi")));
  EXPECT_FALSE(exists(disk.path("door 2026-01-01 00-00-34.avi")));
  for (int n = 25; n <= 40; ++n) {  // 16 files of 64 KiB are 1 MiB
    EXPECT_TRUE(exists(disk.path("door 2026-01-01 00-00-" + QByteArray::number(10 + n) + ".avi")))
        << n;
  }
  // The kept total is exactly 1 MiB: a total equal to the cap passes.
  EXPECT_EQ(guard.lastUse().ownBytes, kMiB);
  EXPECT_TRUE(log().contains("our files above 1 MiB"));
}

TEST_F(StorageGuardTest, MaxAgeAloneDeletesOnlyTheOlderFiles) {
  settings.KeepFreeMB = 0;
  // Three days is the only limit here.
  settings.MaxAgeDays = 3;
  write("door1.jpg", 1000, 10 * kDayS);
  // A four-day-old temporary file with a `~` number counts as the guard's own while no recording
  // keeps it.
  write("door~1.tmp", 1000, 4 * kDayS);
  // Two days old is within the limit, so this file stays.
  write("door2.jpg", 1000, 2 * kDayS);
  write("door#01Jan26@000000.jpg", 1000, 0);
  runCheck();
  EXPECT_FALSE(exists(disk.path("door1.jpg")));
  EXPECT_FALSE(exists(disk.path("door~1.tmp")));
  EXPECT_TRUE(exists(disk.path("door2.jpg")));
  EXPECT_TRUE(exists(disk.path("door#01Jan26@000000.jpg")));
  EXPECT_TRUE(log().contains("): older than 3 days\n"));
}

TEST_F(StorageGuardTest, WithTheSwitchOffNothingIsDeletedButTheUseIsMeasured) {
  // With the guard off, even limits this strict delete nothing.
  settings.StorageGuard = false;
  settings.MaxAgeDays = 1;
  settings.KeepFreeMB = 100;
  write("door1.jpg", kSnapshotBytes, 10 * kDayS);
  runCheck();
  EXPECT_TRUE(exists(disk.path("door1.jpg")));
  EXPECT_TRUE(view.texts.empty());
  EXPECT_TRUE(guard.lastUse().measured);
  EXPECT_EQ(guard.lastUse().ownBytes, kSnapshotBytes);
  // 4 MiB disk minus the one 64 KiB file.
  EXPECT_GT(guard.lastUse().freeBytes, 3 * kMiB);
  // With nothing deleted, the log file is never created.
  EXPECT_FALSE(exists(bytesFromText(logFile)));
}

TEST_F(StorageGuardTest, ANameThatIsNotUtf8IsOursByItsBytes) {
  // The snapshot base is set from raw bytes that are not valid UTF-8.
  settings.SnapFile = textFromBytes(disk.path("t\xfc.jpg"));
  settings.KeepFreeMB = 0;
  settings.MaxAgeDays = 1;
  write(
      "t\xfc"
      "1.jpg",
      1000, 10 * kDayS);
  write(
      "t\xc3\xbc"
      "2.jpg",
      1000, 10 * kDayS);  // the same text in UTF-8: not ours
  // The guard matches names by their bytes: only the file whose bytes begin like the base goes,
  // and the spelling in another encoding stays.
  runCheck();
  EXPECT_FALSE(
      exists(disk.path("t\xfc"
                       "1.jpg")));
  EXPECT_TRUE(
      exists(disk.path("t\xc3\xbc"
                       "2.jpg")));
  EXPECT_TRUE(log().contains(" deleted " + disk.path("t\xfc"
                                                     "1.jpg")));
}

// Every entry is far past the age limit; each must still be there after a
// check that deletes an old file of ours beside it.
struct NeverTouched {
  // Label for the failure output.
  const char* what;
  QByteArray name;
  enum class Make { kFile, kFolder, kLinkToOld } make;
  // Whether the entry's own path goes into the kept list passed to `check`.
  bool keptByCaller;
};

class StorageGuardNeverTouches : public StorageGuardTest,
                                 public testing::WithParamInterface<NeverTouched> {};

TEST_P(StorageGuardNeverTouches, TheEntryStays) {
  const NeverTouched& c = GetParam();
  settings.KeepFreeMB = 0;
  settings.MaxAgeDays = 1;
  // The deletion of this file shows that the check ran and deleted something next to the entry.
  write("door1.jpg", 1000, 20 * kDayS);  // ours, and old: it goes
  const QByteArray path = disk.path(c.name);
  switch (c.make) {
    case NeverTouched::Make::kFile:
      write(c.name, 1000, 10 * kDayS);
      break;
    case NeverTouched::Make::kFolder:
      ASSERT_EQ(::mkdir(path.constData(), 0700), 0);
      break;
    case NeverTouched::Make::kLinkToOld:
      write("old.txt", 1000, 10 * kDayS);
      ASSERT_EQ(::symlink(disk.path("old.txt").constData(), path.constData()), 0);
      break;
  }
  // The entry's path is passed as kept only in the cases that need it.
  runCheck(c.keptByCaller ? std::vector<QString>{textFromBytes(path)} : std::vector<QString>{});
  EXPECT_FALSE(exists(disk.path("door1.jpg"))) << c.what;
  EXPECT_TRUE(exists(path)) << c.what;
  // For the link case the link's target must survive too, which shows the link was not followed;
  // in the other cases `old.txt` does not exist and the second operand decides.
  EXPECT_TRUE(exists(disk.path("old.txt")) || c.make != NeverTouched::Make::kLinkToOld) << c.what;
}

// The first three names count as the guard's own and survive only because the caller keeps them;
// the rest must never count as its own: the base name itself, a different stem, a number with a
// leading zero, a folder and a symlink.
INSTANTIATE_TEST_SUITE_P(
    List, StorageGuardNeverTouches,
    testing::Values(
        NeverTouched{"the clip being written", "door 2026-01-01 00-00-00.avi",
                     NeverTouched::Make::kFile, true},
        NeverTouched{"the last snapshot", "door2.jpg", NeverTouched::Make::kFile, true},
        NeverTouched{"the single-file recording", "door.avi", NeverTouched::Make::kFile, true},
        NeverTouched{"the snapshot file itself", "door.jpg", NeverTouched::Make::kFile, false},
        NeverTouched{"another file", "holiday.jpg", NeverTouched::Make::kFile, false},
        NeverTouched{"a name that looks close", "door02.jpg", NeverTouched::Make::kFile, false},
        NeverTouched{"a folder with our name", "door3.jpg", NeverTouched::Make::kFolder, false},
        NeverTouched{"a link with our name", "door4.jpg", NeverTouched::Make::kLinkToOld, false}));

// A recording that moved the old file aside may still need it back.
TEST_F(StorageGuardTest, WhileARecordingIsWrittenItsBackupsStay) {
  settings.KeepFreeMB = 0;
  settings.MaxAgeDays = 1;
  // The plain `.tmp` name and `~` numbers of one and three digits.
  for (const QByteArray name : {"door.tmp", "door~1.tmp", "door~100.tmp"}) {
    write(name, 1000, 10 * kDayS);
  }
  // With a recording to `VideoFile` under way, the kept list covers its backups, so none of them
  // go despite their age.
  runCheck(StorageGuard::keptFiles(settings.VideoFile, QString()));
  EXPECT_TRUE(exists(disk.path("door.tmp")));
  EXPECT_TRUE(exists(disk.path("door~1.tmp")));
  EXPECT_TRUE(exists(disk.path("door~100.tmp")));
  // With no recording the same backups are old files of the guard's own and are deleted.
  runCheck(StorageGuard::keptFiles(QString(), QString()));
  EXPECT_FALSE(exists(disk.path("door.tmp")));
  EXPECT_FALSE(exists(disk.path("door~100.tmp")));
}

TEST_F(StorageGuardTest, FilesInASubfolderAreNeverOurs) {
  settings.KeepFreeMB = 0;
  settings.MaxAgeDays = 1;
  ASSERT_EQ(::mkdir(disk.path("sub").constData(), 0700), 0);
  // The name matches the pattern, but the file is one folder down.
  write("sub/door1.jpg", 1000, 10 * kDayS);
  runCheck();
  EXPECT_TRUE(exists(disk.path("sub/door1.jpg")));
}

TEST_F(StorageGuardTest, ADiskFullOfOtherFilesIsReportedOncePerShortfall) {
  // A 64 KiB snapshot and a 3 MiB filler on the 4 MiB disk leave less than 1 MiB free; even
  // deleting the snapshot cannot reach 2 MiB.
  write("door1.jpg", kSnapshotBytes, 10);
  write("filler", 3 * kMiB, 10);
  runCheck();
  // A second check with the same shortfall must not report it again.
  runCheck();
  EXPECT_FALSE(exists(disk.path("door1.jpg")));
  // The snapshot goes anyway, and exactly one text was shown.
  EXPECT_EQ(view.texts, std::vector<QString>{StorageGuard::kShortfallText});
  ASSERT_EQ(::unlink(disk.path("filler").constData()), 0);
  // Removing the filler ends the shortfall without a new report.
  runCheck();
  EXPECT_EQ(view.texts.size(), 1U);
  write("filler", 3 * kMiB, 10);
  // A new shortfall after the space recovered is reported again.
  runCheck();
  EXPECT_EQ(view.texts.size(), 2U);
}

TEST(StorageLog, DropsTheOlderHalfWhenTheNextLineWouldNotFit) {
  test::TempDir dir;
  const QString path = dir.path(QStringLiteral("vigilor-storage.log"));
  // The log is capped at 1000 bytes.
  StorageLog log(path, 1000);
  for (int n = 0; n < 100; ++n) {
    // Each line takes 50 bytes with its newline ("line ", three digits, a space and 40 x's), so 20
    // lines fill the cap.
    ASSERT_TRUE(log.append("line " + QByteArray::number(n).rightJustified(3, '0') + " " +
                           QByteArray(40, 'x')));
    ASSERT_LE(test::TempDir::readBytes(path).size(), 1000) << n;
  }
  const QByteArray text = test::TempDir::readBytes(path);
  EXPECT_TRUE(text.endsWith("line 099 " + QByteArray(40, 'x') + "\n"));
  EXPECT_FALSE(text.contains("line 000"));
  EXPECT_TRUE(text.startsWith("line "));  // whole lines only
  // Dropping the older half leaves at least 400 bytes, eight or more lines.
  EXPECT_GE(text.size(), 400);            // only the older half went
}

}  // namespace
}  // namespace vigilor

/*
 * Checks SnapNumberAfterLastRun, which picks the counter a new start goes on from. It also checks
 * SettingsSavedMs, which gives the settings file's modification time, or nothing when the file is
 * missing. Each case builds a temporary folder with a settings file stamped at kSavedAt and
 * numbered snapshots stamped a minute before or after it. Only files written after the last save
 * may lift the stored counter.
 */
#include "SnapshotNumbering.h"

#include "TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

#include <utime.h>
#include <optional>

namespace vigilor {
namespace {

using test::TempDir;

// Gives a file a modification time in whole seconds since the epoch.
void setModified(const QString& path, std::int64_t seconds) {
  // Access and modification times are both set to the same second.
  const utimbuf times{static_cast<time_t>(seconds), static_cast<time_t>(seconds)};
  ASSERT_EQ(utime(QFile::encodeName(path).constData(), &times), 0) << path.toStdString();
}

constexpr std::int64_t kSavedAt = 1'700'000'000;  // when the settings file was written

// Which number the next start goes on from, for files named by the increment
// rule of "door.jpg" that are older (written before the last close) or newer
// (written after it: the run that followed never closed).
TEST(SnapNumberAfterLastRun, GoesOnPastTheNumberedSnapshotsOfARunThatNeverClosed) {
  struct File {
    const char* name;
    bool newer;
  };
  // Every row fits taking the larger of the stored counter and the highest number among the newer
  // files. For example, stored 3 with newer door5 and door9 gives 9, while stored 20 with newer
  // door1 and door2 stays 20.
  const struct {
    const char* what;
    std::int32_t stored;
    std::vector<File> files;
    std::int32_t expected;
  } cases[] = {
      {"a clean close: numbering goes on from the stored counter",
       3,
       {{"door1.jpg", false}, {"door2.jpg", false}, {"door3.jpg", false}},
       3},
      {"a reset counter after a clean close reuses the old numbers",
       0,
       {{"door1.jpg", false}, {"door2.jpg", false}},
       0},
      {"killed after three snapshots",
       3,
       {{"door3.jpg", false}, {"door4.jpg", true}, {"door5.jpg", true}, {"door6.jpg", true}},
       6},
      {"a gap left by the storage guard", 3, {{"door5.jpg", true}, {"door9.jpg", true}}, 9},
      {"killed after a reset: numbers below the counter are left to it",
       20,
       {{"door1.jpg", true}, {"door2.jpg", true}, {"door21.jpg", false}},
       20},
      {"other names do not count",
       1,
       {{"door07.jpg", true},
        {"door8.jpeg", true},
        {"door9.JPG", true},
        {"doors10.jpg", true},
        {"door#05Mar06@143012.jpg", true},
        {"door11x.jpg", true},
        {"door99999999999.jpg", true},
        {"front4.jpg", true}},
       1},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const QString settings = dir.path(QStringLiteral("vigilor.ini"));
    TempDir::writeBytes(settings, "[Vigilor]\n");
    setModified(settings, kSavedAt);
    for (const File& file : c.files) {
      const QString path = dir.path(QString::fromUtf8(file.name));
      TempDir::writeBytes(path, "picture");
      // Sixty seconds either side of the save decides older or newer.
      setModified(path, file.newer ? kSavedAt + 60 : kSavedAt - 60);
    }
    EXPECT_EQ(SnapNumberAfterLastRun(dir.path(QStringLiteral("door.jpg")), c.stored,
                                     SettingsSavedMs(settings)),
              c.expected)
        << c.what;
  }
}

TEST(SnapNumberAfterLastRun, WithoutASettingsFileEveryNumberedSnapshotCounts) {
  TempDir dir;
  for (const char* name : {"door1.jpg", "door2.jpg", "door12.jpg"}) {
    TempDir::writeBytes(dir.path(QString::fromUtf8(name)), "picture");
  }
  EXPECT_EQ(SettingsSavedMs(dir.path(QStringLiteral("vigilor.ini"))), std::nullopt);
  // With no save time every numbered file counts, so the highest, 12, is returned; the bare name
  // "door" still matches door12.jpg.
  EXPECT_EQ(SnapNumberAfterLastRun(dir.path(QStringLiteral("door")), 0, std::nullopt), 12);
  // A missing folder yields the stored counter unchanged.
  EXPECT_EQ(SnapNumberAfterLastRun(dir.path(QStringLiteral("missing/door.jpg")), 4, std::nullopt),
            4)
      << "a folder that is not there names nothing";
}

}  // namespace
}  // namespace vigilor

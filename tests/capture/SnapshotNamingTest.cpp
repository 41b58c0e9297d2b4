/*
 * Checks the naming functions behind snapshots. PathWithoutExtension strips the extension from a
 * path. MotionSnapName and ManualSnapName read Settings, may bump SnapNumber, and return a path
 * plus whether the full path should be shown. The increment and dated rules are tried alone and
 * together, including with a snapshot file that has no extension.
 */
#include "SnapshotNaming.h"

#include "Settings.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace vigilor {
namespace {

const QDateTime kFifthOfMarch(QDate(2006, 3, 5), QTime(14, 30, 12));

TEST(PathWithoutExtension, CutsFromTheLastDotOfTheFileName) {
  const struct {
    const char* path;
    const char* expected;
  } cases[] = {
      {"/cam/door.jpg", "/cam/door"},
      {"/cam/door", "/cam/door"},
      {"/my.cam/door", "/my.cam/door"},
      {"/my.cam/door.jpeg", "/my.cam/door"},
      {"/cam/door.old.jpg", "/cam/door.old"},
      {"/cam/door.", "/cam/door"},
      {"door.jpg", "door"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PathWithoutExtension(QString::fromUtf8(c.path)), QString::fromUtf8(c.expected))
        << c.path;
  }
}

TEST(SnapName, OverwriteUsesTheSnapshotFileItself) {
  Settings settings;
  settings.SnapFile = QStringLiteral("/cam/door");
  settings.SnapNumber = 7;

  const SnapName name = MotionSnapName(settings, kFifthOfMarch);

  EXPECT_EQ(name.path, QStringLiteral("/cam/door"));
  EXPECT_FALSE(name.showFullPath);
  // Overwrite mode leaves the counter untouched.
  EXPECT_EQ(settings.SnapNumber, 7);
}

TEST(SnapName, IncrementAddsOneFirstAndContinuesFromTheStoredNumber) {
  Settings settings;
  settings.SnapFile = QStringLiteral("/my.cam/door.jpg");
  settings.IncrementSnap = true;
  settings.SnapNumber = 7;

  EXPECT_EQ(MotionSnapName(settings, kFifthOfMarch).path, QStringLiteral("/my.cam/door8.jpg"));
  const SnapName manual = ManualSnapName(settings);
  EXPECT_EQ(manual.path, QStringLiteral("/my.cam/door9.jpg"));
  EXPECT_TRUE(manual.showFullPath);
  EXPECT_EQ(settings.SnapNumber, 9);

  settings.SnapFile = QStringLiteral("/my.cam/door");
  // The counter carries on across a change of SnapFile, and the bare name gets .jpg added.
  EXPECT_EQ(MotionSnapName(settings, kFifthOfMarch).path, QStringLiteral("/my.cam/door10.jpg"));
}

TEST(SnapName, DateTimeNameHasAHashAndTheDayMonthYearTime) {
  Settings settings;
  settings.SnapFile = QStringLiteral("/cam/door.jpg");
  settings.DateTimeSnap = true;

  const SnapName name = MotionSnapName(settings, kFifthOfMarch);

  EXPECT_EQ(name.path, QStringLiteral("/cam/door#05Mar06@143012.jpg"));
  EXPECT_TRUE(name.showFullPath);
}

TEST(SnapName, WithBothRulesTheNumberStillCountsAndTheDateWins) {
  Settings settings;
  settings.SnapFile = QStringLiteral("/cam/door.jpg");
  settings.IncrementSnap = true;
  settings.DateTimeSnap = true;
  settings.SnapNumber = 3;

  EXPECT_EQ(MotionSnapName(settings, kFifthOfMarch).path,
            QStringLiteral("/cam/door#05Mar06@143012.jpg"));
  // The counter is bumped from 3 to 4 even though the dated name is the one used.
  EXPECT_EQ(settings.SnapNumber, 4);
}

TEST(SnapName, ManualSnapshotNeverTakesADatedName) {
  Settings settings;
  settings.SnapFile = QStringLiteral("/cam/door.jpg");
  settings.DateTimeSnap = true;
  settings.SnapNumber = 5;

  const SnapName name = ManualSnapName(settings);

  EXPECT_EQ(name.path, QStringLiteral("/cam/door.jpg"));
  EXPECT_FALSE(name.showFullPath);
  // A manual snapshot with only the dated rule neither renames nor counts.
  EXPECT_EQ(settings.SnapNumber, 5);
}

}  // namespace
}  // namespace vigilor

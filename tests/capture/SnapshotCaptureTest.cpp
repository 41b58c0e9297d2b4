/*
 * Runs SnapshotCapture end to end. A fake camera supplies a 160 by 120 gradient frame, the libjpeg
 * writer saves it into a temporary folder, and a manual clock fixes the time for dated names. Each
 * test adjusts settings and calls takeMotionSnapshot or takeManualSnapshot. It then checks the
 * returned SnapshotResult, the counter and last path written back into Settings, the folder
 * listing and the decoded JPEG. The cases cover the three naming modes, a missing frame, overlay
 * placement and switches, a failed write, and a folder that takes no new files.
 */
#include "SnapshotCapture.h"

#include "FakeVideoSource.h"
#include "FrameBuilders.h"
#include "ImageDifference.h"
#include "JpegChecks.h"
#include "LibJpegReader.h"
#include "LibJpegWriter.h"
#include "ManualClock.h"
#include "Settings.h"
#include "TempDir.h"
#include "Unprivileged.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <unistd.h>

namespace vigilor {
namespace {

using Outcome = SnapshotResult::Outcome;
using test::GradientFrame;
using test::IsSnapshotJpeg;
using test::MeanError;
using test::SolidFrame;
using test::TempDir;

class SnapshotCaptureTest : public testing::Test {
 protected:
  SnapshotCaptureTest() {
    camera_.active = true;
    camera_.frame = GradientFrame(160, 120);
    // By default snapshots overwrite door.jpg in the temporary folder.
    settings_.SnapFile = dir_.path(QStringLiteral("door.jpg"));
  }

  QString file(const QString& name) const { return dir_.path(name); }
  QStringList files() const {
    return QDir(dir_.path())
        .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
  }
  QImage decoded(const QString& path) const {
    QImage picture;
    // Uses EXPECT, not ASSERT, because this helper returns a value; a bad file is reported and the
    // test goes on with a null picture.
    EXPECT_TRUE(IsSnapshotJpeg(path, camera_.frame.size(), &picture));
    return picture;
  }

  TempDir dir_;
  Settings settings_;
  test::FakeVideoSource camera_;
  LibJpegWriter writer_;
  // 14:30:12 on 5 March 2006.
  test::ManualClock clock_{QDateTime(QDate(2006, 3, 5), QTime(14, 30, 12))};
  // Declared last, so the settings, camera, writer and clock it is built from are already
  // constructed.
  SnapshotCapture capture_{settings_, camera_, writer_, clock_};
};

TEST_F(SnapshotCaptureTest, OverwriteWritesTheSnapshotFileAndKeepsTheStatusPanel) {
  const SnapshotResult result = capture_.takeMotionSnapshot();

  EXPECT_EQ(result.outcome, Outcome::kSaved);
  EXPECT_EQ(result.path, file(QStringLiteral("door.jpg")));
  EXPECT_FALSE(result.showFullPath);
  EXPECT_EQ(result.error, QString());
  EXPECT_EQ(settings_.LastSnapshotPath, result.path);
  // A mean error under 4 leaves room for JPEG loss but still rejects a different picture.
  EXPECT_LT(MeanError(decoded(result.path), camera_.frame), 4.0);
  EXPECT_EQ(files(), QStringList{QStringLiteral("door.jpg")});
}

TEST_F(SnapshotCaptureTest, IncrementContinuesFromTheStoredNumberForMotionAndManual) {
  settings_.IncrementSnap = true;
  settings_.SnapNumber = 7;

  const SnapshotResult first = capture_.takeMotionSnapshot();
  const SnapshotResult second = capture_.takeMotionSnapshot();
  const SnapshotResult manual = capture_.takeManualSnapshot();

  // The stored 7 is bumped before use, so the first name is door8; the manual snapshot continues
  // from the same counter.
  EXPECT_EQ(first.path, file(QStringLiteral("door8.jpg")));
  EXPECT_EQ(second.path, file(QStringLiteral("door9.jpg")));
  EXPECT_EQ(manual.path, file(QStringLiteral("door10.jpg")));
  EXPECT_TRUE(first.showFullPath && second.showFullPath && manual.showFullPath);
  EXPECT_EQ(settings_.SnapNumber, 10);
  EXPECT_EQ(settings_.LastSnapshotPath, manual.path);
  for (const SnapshotResult& r : {first, second, manual}) {
    EXPECT_EQ(r.outcome, Outcome::kSaved);
    decoded(r.path);
  }
}

TEST_F(SnapshotCaptureTest, NameWithoutExtensionAndFolderWithADot) {
  ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("my.cam")));
  settings_.SnapFile = file(QStringLiteral("my.cam/door"));

  // Overwrite writes JPEG data under the bare name.
  const SnapshotResult bare = capture_.takeMotionSnapshot();
  EXPECT_EQ(bare.path, file(QStringLiteral("my.cam/door")));
  decoded(bare.path);

  settings_.IncrementSnap = true;
  const SnapshotResult numbered = capture_.takeMotionSnapshot();
  // The counter starts at 0, so the first numbered name is door1, and .jpg is added even though
  // the setting has no extension.
  EXPECT_EQ(numbered.path, file(QStringLiteral("my.cam/door1.jpg")));
  decoded(numbered.path);
}

TEST_F(SnapshotCaptureTest, DatedNamesWithinOneSecondReplaceEachOther) {
  settings_.DateTimeSnap = true;
  // The dated name is the stem, then '#', then day, three-letter month and two-digit year, then
  // '@' and hhmmss from the clock.
  const QString dated = file(QStringLiteral("door#05Mar06@143012.jpg"));

  const SnapshotResult first = capture_.takeMotionSnapshot();
  camera_.frame = SolidFrame(160, 120, 0, 0, 255);
  // 500 ms later is still the same second, so the second snapshot replaces the first, and the
  // decoded file must match the new frame.
  clock_.advance(500);
  const SnapshotResult second = capture_.takeMotionSnapshot();

  EXPECT_EQ(first.path, dated);
  EXPECT_EQ(second.path, dated);
  EXPECT_TRUE(second.showFullPath);
  EXPECT_EQ(settings_.LastSnapshotPath, dated);
  EXPECT_EQ(files(), QStringList{QStringLiteral("door#05Mar06@143012.jpg")});
  EXPECT_LT(MeanError(decoded(dated), camera_.frame), 4.0);
}

TEST_F(SnapshotCaptureTest, ManualSnapshotWithDatedNamesWritesTheSnapshotFile) {
  settings_.DateTimeSnap = true;

  const SnapshotResult result = capture_.takeManualSnapshot();

  // A manual snapshot ignores the dated rule and writes the snapshot file itself.
  EXPECT_EQ(result.path, file(QStringLiteral("door.jpg")));
  EXPECT_FALSE(result.showFullPath);
  EXPECT_EQ(settings_.LastSnapshotPath, result.path);
  EXPECT_EQ(files(), QStringList{QStringLiteral("door.jpg")});
}

TEST_F(SnapshotCaptureTest, NoFrameYetWritesNothingAndKeepsTheCounters) {
  // A null image stands for a camera that has delivered no frame yet.
  camera_.frame = QImage();
  settings_.IncrementSnap = true;
  settings_.SnapNumber = 4;
  settings_.LastSnapshotPath = QStringLiteral("/earlier/door3.jpg");

  for (const SnapshotResult& r : {capture_.takeMotionSnapshot(), capture_.takeManualSnapshot()}) {
    EXPECT_EQ(r.outcome, Outcome::kNoFrame);
    EXPECT_EQ(r.error, QString());
    EXPECT_EQ(r.path, QString());
  }
  EXPECT_EQ(settings_.SnapNumber, 4);
  EXPECT_EQ(settings_.LastSnapshotPath, QStringLiteral("/earlier/door3.jpg"));
  EXPECT_TRUE(files().isEmpty());
}

// JPEG spreads a change over its 16 x 16 blocks, and smoothing the colour
// planes reaches one block further; outside that the files decode alike.
QRect BlocksAround(const QRect& area, const QSize& frame) {
  const int left = std::max(area.left() / 16 * 16 - 16, 0);
  const int top = std::max(area.top() / 16 * 16 - 16, 0);
  const int right = std::min((area.right() / 16 + 2) * 16 - 1, frame.width() - 1);
  const int bottom = std::min((area.bottom() / 16 + 2) * 16 - 1, frame.height() - 1);
  return QRect(QPoint(left, top), QPoint(right, bottom));
}

TEST_F(SnapshotCaptureTest, StampShowsOnlyAroundTheOverlayPosition) {
  settings_.UseSnapOverlay = true;
  settings_.OverlayX = 70;
  settings_.OverlayY = 80;
  settings_.SnapOverlayFormat = QStringLiteral("hh:nn:ss");
  settings_.DateTimeSnap = true;

  const QImage morning = decoded(capture_.takeMotionSnapshot().path);
  // 3 h 17 min 41 s is 11861 s, enough to change the hh:nn:ss text between the two dated files.
  clock_.advance((3 * 3600 + 17 * 60 + 41) * 1000);
  const QImage later = decoded(capture_.takeMotionSnapshot().path);

  const QRect changed = test::DifferenceBox(morning, later);
  ASSERT_FALSE(changed.isNull());
  // Text of 13 pixels at (70, 80), eight characters at most some 10 wide.
  const QRect text(70, 80, 90, 16);
  EXPECT_TRUE(BlocksAround(text, camera_.frame.size()).contains(changed));
  // The change must reach the text itself, not only the blocks around it.
  EXPECT_TRUE(changed.intersects(text));
}

TEST_F(SnapshotCaptureTest, EachKindOfSnapshotHasItsOwnOverlaySwitch) {
  settings_.SnapOverlayFormat = QStringLiteral("hh:nn:ss");
  // In overwrite mode each snapshot replaces door.jpg, so each one is decoded before the next is
  // taken.
  const QImage plain = decoded(capture_.takeManualSnapshot().path);

  settings_.UseSnapOverlay = true;
  EXPECT_EQ(decoded(capture_.takeManualSnapshot().path), plain);
  EXPECT_NE(decoded(capture_.takeMotionSnapshot().path), plain);

  settings_.UseSnapOverlay = false;
  settings_.UseManualSnapOverlay = true;
  EXPECT_EQ(decoded(capture_.takeMotionSnapshot().path), plain);
  EXPECT_NE(decoded(capture_.takeManualSnapshot().path), plain);
}

TEST_F(SnapshotCaptureTest, OverlayOutsideTheFrameSavesThePlainPicture) {
  const QImage plain = decoded(capture_.takeMotionSnapshot().path);
  settings_.UseSnapOverlay = true;
  // Column 160 is one past the last column of a 160-wide frame.
  settings_.OverlayX = 160;
  settings_.OverlayY = 5;

  const SnapshotResult result = capture_.takeMotionSnapshot();

  EXPECT_EQ(result.outcome, Outcome::kSaved);
  EXPECT_EQ(decoded(result.path), plain);
}

TEST_F(SnapshotCaptureTest, FailedWriteReportsTheFileAndStillCountsTheName) {
  TempDir::writeBytes(file(QStringLiteral("file.txt")), "a file, not a folder");
  // The folder part is a regular file, so the write fails with "Not a directory".
  settings_.SnapFile = file(QStringLiteral("file.txt/door.jpg"));
  settings_.IncrementSnap = true;
  settings_.SnapNumber = 1;

  const SnapshotResult result = capture_.takeMotionSnapshot();

  const QString expected = file(QStringLiteral("file.txt/door2.jpg"));
  EXPECT_EQ(result.outcome, Outcome::kWriteFailed);
  EXPECT_EQ(result.path, expected);
  EXPECT_EQ(result.error, QStringLiteral("Unable to write %1: Not a directory").arg(expected));
  // The counter still moves from 1 to 2 and the failed path is remembered, so a retry does not
  // reuse the name.
  EXPECT_EQ(settings_.SnapNumber, 2);
  EXPECT_EQ(settings_.LastSnapshotPath, expected);
}

TEST_F(SnapshotCaptureTest, AFolderTakingNoNewFilesStillReplacesTheSnapshot) {
  ASSERT_EQ(capture_.takeManualSnapshot().outcome, Outcome::kSaved);
  test::lockFolderAroundWritableFile(dir_.path(), settings_.SnapFile);
  camera_.frame = SolidFrame(160, 120, 0, 255, 0);

  // runUnprivileged returns an int, so the outcome is cast there and back.
  const int outcome = test::runUnprivileged(
      [&] { return static_cast<int>(capture_.takeManualSnapshot().outcome); });

  // Unlocked before the assertions, because ASSERT_TRUE below returns early and the folder must
  // still be cleanable.
  test::unlockFolder(dir_.path());
  EXPECT_EQ(outcome, static_cast<int>(Outcome::kSaved));
  QImage decoded;
  ASSERT_TRUE(IsSnapshotJpeg(settings_.SnapFile, QSize(160, 120), &decoded));
  // The new frame's green channel is 255 in any channel order, so a green centre proves the file
  // was replaced.
  EXPECT_GT(decoded.pixelColor(80, 60).green(), 200);
}

}  // namespace
}  // namespace vigilor

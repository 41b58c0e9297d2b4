/*
 * Checks three helpers of video recording. One pair gives the frame timer's period and the rate
 * written for a frames-per-second setting. The others produce the text of a recorded length and
 * the .tmp backup name for a video file, which passes over names already on disk.
 */
#include "AviRecorder.h"
#include "QStringPrinter.h"
#include "RecordingRate.h"
#include "TempDir.h"
#include "VideoRecordingControl.h"

#include <gtest/gtest.h>

namespace vigilor {
namespace {

TEST(RecordingRateTest, FrameTimerRunsAtNinetyPercentRoundedHalfToEven) {
  // The period is 90% of one frame's interval, 900 / fps ms. For 8 fps that is 112.5, rounded to
  // the even 112; for 24 fps it is 37.5, rounded to 38. 31 and four billion both give 30, and 0 is
  // treated as 1 frame a second.
  const struct {
    std::uint32_t fps;
    std::uint32_t periodMs;
    std::uint32_t rate;
  } cases[] = {
      {15, 60, 15}, {8, 112, 8},
      {24, 38, 24}, {25, 36, 25},
      {30, 30, 30}, {10, 90, 10},
      {0, 900, 1},  // a hand-edited 0: one frame a second
      {31, 30, 30}, {4'000'000'000U, 30, 30},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FramePeriodMs(c.fps), c.periodMs) << c.fps;
    EXPECT_EQ(RecordingRate(c.fps), c.rate) << c.fps;
  }
}

TEST(RecordingRateTest, RecordedLengthShowsHoursBeyondTwoDigits) {
  // The two trailing spaces are part of the text. Hours are not cut to two digits: 360000 seconds
  // is 100 hours.
  EXPECT_EQ(AviRecorder::recordedLengthText(0), QStringLiteral("00:00:00  "));
  EXPECT_EQ(AviRecorder::recordedLengthText(1), QStringLiteral("00:00:01  "));
  EXPECT_EQ(AviRecorder::recordedLengthText(3599), QStringLiteral("00:59:59  "));
  EXPECT_EQ(AviRecorder::recordedLengthText(3600), QStringLiteral("01:00:00  "));
  EXPECT_EQ(AviRecorder::recordedLengthText(360'000), QStringLiteral("100:00:00  "));
}

TEST(RecordingRateTest, BackupNamesNeverTakeAnExistingFile) {
  test::TempDir dir;
  EXPECT_EQ(VideoRecordingControl::backupNameFor(dir.path(QStringLiteral("a.avi"))),
            dir.path(QStringLiteral("a.tmp")));
  EXPECT_EQ(VideoRecordingControl::backupNameFor(dir.path(QStringLiteral("noext"))),
            dir.path(QStringLiteral("noext.tmp")));
  // The dot in the folder name is not taken as an extension.
  EXPECT_EQ(VideoRecordingControl::backupNameFor(dir.path(QStringLiteral("my.dir/clip"))),
            dir.path(QStringLiteral("my.dir/clip.tmp")));
  test::TempDir::writeBytes(dir.path(QStringLiteral("a.tmp")), "taken");
  test::TempDir::writeBytes(dir.path(QStringLiteral("a~1.tmp")), "taken");
  // With a.tmp and a~1.tmp both taken, the next free name is a~2.tmp.
  EXPECT_EQ(VideoRecordingControl::backupNameFor(dir.path(QStringLiteral("a.avi"))),
            dir.path(QStringLiteral("a~2.tmp")));
}

}  // namespace
}  // namespace vigilor

/*
 * Tests CountChangedPixels. It compares two frames of the same size over the settings' rectangle
 * and reports the frame's total pixel count, the pixels whose red moved less than ChangeThreshold,
 * and those whose red moved by at least that much. With Despeckle set, a changed pixel counts only
 * if one of its eight neighbours inside the rectangle changed too. Hand-drawn cases pin the edges:
 * threshold equality, the 16-pixel blocks and their remainder, row padding, clipping, and reversed
 * or low bounds. Pixel-by-pixel reference counts on random frames check the general rule. The call
 * may convert the caller's frames to BGR888 and rewrite the stored right and bottom bounds, and
 * several tests observe both.
 */
#include "MotionComparison.h"

#include "FrameBuilders.h"
#include "Settings.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

namespace vigilor {
namespace {

using test::SetBgr;
using test::SolidFrame;

// Every count starts at -1, so a test can tell an output the function never wrote from a real
// zero.
struct Counts {
  bool compared = false;
  std::int32_t total = -1;
  std::int32_t unchanged = -1;
  std::int32_t changed = -1;
};

// Frames and settings are taken by non-const reference because the comparison may convert the
// frames and rewrite the stored bounds.
Counts Compare(QImage& reference, QImage& current, Settings& settings) {
  Counts c;
  c.compared = CountChangedPixels(reference, current, settings, c.total, c.unchanged, c.changed);
  return c;
}

// Right and bottom bounds are exclusive, so bounds equal to the size cover every pixel. The
// default rectangle does not, as DefaultRectangleLeavesOutTheLastColumnAndRow shows.
Settings WholeFrameOf(int width, int height) {
  Settings settings;
  settings.AreaX1 = 0;
  settings.AreaY1 = 0;
  settings.AreaX2 = width;
  settings.AreaY2 = height;
  return settings;
}

struct ThresholdCase {
  const char* name;
  std::int32_t sensitivity;
  std::uint8_t referenceRed;
  std::uint8_t currentRed;
  bool changed;
};

class ThresholdTest : public testing::TestWithParam<ThresholdCase> {};

TEST_P(ThresholdTest, OnePixelCountsAsChangedFromTheThresholdOn) {
  const ThresholdCase& c = GetParam();
  // Pixel 2 lies in the first block of 16, pixel 18 in the remainder.
  for (const int x : {2, 18}) {
    QImage reference = SolidFrame(20, 3, 10, 20, 30);
    QImage current = reference.copy();
    SetBgr(reference, x, 1, 10, 20, c.referenceRed);
    SetBgr(current, x, 1, 10, 20, c.currentRed);
    Settings settings = WholeFrameOf(20, 3);
    settings.ChangeThreshold = c.sensitivity;

    const Counts counts = Compare(reference, current, settings);

    ASSERT_TRUE(counts.compared);
    EXPECT_EQ(counts.total, 60);
    EXPECT_EQ(counts.changed, c.changed ? 1 : 0) << "pixel " << x;
    EXPECT_EQ(counts.unchanged, c.changed ? 59 : 60) << "pixel " << x;
  }
}

// A red difference equal to the threshold counts (100 to 180 at 80), one less does not, and
// darkening counts like brightening. No byte difference can reach 256. A threshold of 255 is
// reached only by a full 0-to-255 swing.
INSTANTIATE_TEST_SUITE_P(RedDifference, ThresholdTest,
                         testing::Values(ThresholdCase{"EqualToThreshold", 80, 100, 180, true},
                                         ThresholdCase{"OneBelowThreshold", 80, 100, 179, false},
                                         ThresholdCase{"DarkerCountsToo", 80, 180, 100, true},
                                         ThresholdCase{"DarkerOneBelow", 80, 179, 100, false},
                                         ThresholdCase{"FullSwingAboveTheScale", 256, 0, 255,
                                                       false},
                                         ThresholdCase{"FullSwingAtTheTop", 255, 0, 255, true}),
                         [](const testing::TestParamInfo<ThresholdCase>& param) {
                           return std::string(param.param.name);
                         });

TEST(CountChangedPixels, IgnoresBlueAndGreen) {
  // Blue and green swing across the whole byte range while red stays at 77. A threshold of 10
  // would catch either channel if it were read.
  QImage reference = SolidFrame(40, 6, 0, 0, 77);
  QImage current = SolidFrame(40, 6, 255, 255, 77);
  Settings settings = WholeFrameOf(40, 6);
  settings.ChangeThreshold = 10;

  const Counts counts = Compare(reference, current, settings);

  EXPECT_EQ(counts.changed, 0);
  EXPECT_EQ(counts.unchanged, 240);
}

// The count must agree with a plain pixel-by-pixel reading of the rule on
// noisy frames, whatever the rectangle's alignment and the threshold.
TEST(CountChangedPixels, AgreesWithAPixelByPixelCountOnNoise) {
  // A fixed seed keeps the noise, and so any failure, the same on every run.
  std::mt19937 random(7);
  const auto noise = [&random](int width, int height) {
    QImage frame(width, height, QImage::Format_BGR888);
    for (int y = 0; y < height; ++y) {
      for (int i = 0; i < width * 3; ++i) frame.scanLine(y)[i] = static_cast<uchar>(random());
    }
    return frame;
  };
  QImage reference = noise(77, 9);
  QImage current = noise(77, 9);
  // The reference reading counts d < sensitivity as unchanged. So 0 and -5 make every compared
  // pixel changed, and 256 and 300 make none.
  for (const std::int32_t sensitivity : {1, 10, 80, 128, 254, 255, 256, 300, 0, -5}) {
    // Starts and ends near multiples of 16 put the rectangle's edges inside blocks, on block
    // boundaries and in the remainder. Pairs such as x1 33 with x2 17 are reversed, and both
    // expected counts are then zero.
    for (const int x1 : {0, 1, 5, 16, 33}) {
      for (const int x2 : {2, 17, 48, 61, 77}) {
        Settings settings = WholeFrameOf(77, 9);
        settings.ChangeThreshold = sensitivity;
        settings.AreaX1 = x1;
        settings.AreaX2 = x2;
        settings.AreaY1 = 1;
        // Rows 1 to 7 only, so the frame's first and last rows stay outside the rectangle.
        settings.AreaY2 = 8;
        std::int32_t expectedChanged = 0;
        std::int32_t expectedUnchanged = 0;
        for (int y = 1; y < 8; ++y) {
          for (int x = x1; x < x2; ++x) {
            // Byte 3x+2 is the red of pixel x in BGR order.
            const int d = std::abs(int{reference.constScanLine(y)[3 * x + 2]} -
                                   int{current.constScanLine(y)[3 * x + 2]});
            (d < sensitivity ? expectedUnchanged : expectedChanged) += 1;
          }
        }
        const Counts counts = Compare(reference, current, settings);
        EXPECT_EQ(counts.changed, expectedChanged)
            << "sensitivity " << sensitivity << " x " << x1 << ".." << x2;
        EXPECT_EQ(counts.unchanged, expectedUnchanged)
            << "sensitivity " << sensitivity << " x " << x1 << ".." << x2;
      }
    }
  }
}

TEST(CountChangedPixels, DefaultRectangleLeavesOutTheLastColumnAndRow) {
  QImage reference = SolidFrame(320, 240, 0, 0, 0);
  QImage current = SolidFrame(320, 240, 0, 0, 255);
  // The default rectangle ends are exclusive, so on a 320x240 frame it compares 319 * 239 = 76241
  // pixels, while total still counts all 76800.
  Settings settings;  // 0, 319, 0, 239

  const Counts counts = Compare(reference, current, settings);

  EXPECT_EQ(counts.total, 76800);
  EXPECT_EQ(counts.changed, 76241);
  // Pixels outside the rectangle count as neither changed nor unchanged; they appear only in
  // total.
  EXPECT_EQ(counts.unchanged, 0);

  // A change confined to the last column and row is never seen.
  QImage edgeOnly = reference.copy();
  for (int x = 0; x < 320; ++x) SetBgr(edgeOnly, x, 239, 0, 0, 255);
  for (int y = 0; y < 240; ++y) SetBgr(edgeOnly, 319, y, 0, 0, 255);
  const Counts edge = Compare(reference, edgeOnly, settings);
  EXPECT_EQ(edge.changed, 0);
  EXPECT_EQ(edge.unchanged, 76241);
}

TEST(CountChangedPixels, CountsOnlyInsideTheRectangle) {
  QImage reference = SolidFrame(20, 10, 0, 0, 0);
  QImage current = SolidFrame(20, 10, 0, 0, 200);
  Settings settings;
  settings.AreaX1 = 3;
  settings.AreaX2 = 7;  // columns 3..6
  settings.AreaY1 = 2;
  settings.AreaY2 = 5;  // rows 2..4

  const Counts counts = Compare(reference, current, settings);

  // Total is the frame's 200 pixels, and changed is the 4 x 3 = 12 pixels inside the rectangle.
  EXPECT_EQ(counts.total, 200);
  EXPECT_EQ(counts.changed, 12);
  EXPECT_EQ(counts.unchanged, 0);

  // Pixels just outside the rectangle do not count.
  QImage around = reference.copy();
  // Each of these four pixels lies one step outside the rectangle: left, right, above and below.
  SetBgr(around, 2, 3, 0, 0, 200);
  SetBgr(around, 7, 3, 0, 0, 200);
  SetBgr(around, 4, 1, 0, 0, 200);
  SetBgr(around, 4, 5, 0, 0, 200);
  EXPECT_EQ(Compare(reference, around, settings).changed, 0);
}

struct BoundCase {
  std::int32_t storedX2;
  std::int32_t storedY2;
  std::int32_t expectedX2;
  std::int32_t expectedY2;
};

class LowBoundTest : public testing::TestWithParam<BoundCase> {};

// A stored bound below 2 is replaced in the settings by the frame's last index, not its size. On
// 40x30 this gives 39 by 29, so from a start of 0 the changed count is 39 * 29 = 1131. Each axis
// is handled on its own, and a bound of exactly 2 is kept.
TEST_P(LowBoundTest, BoundBelowTwoBecomesTheLastIndexInTheSettings) {
  const BoundCase& c = GetParam();
  QImage reference = SolidFrame(40, 30, 0, 0, 0);
  QImage current = SolidFrame(40, 30, 0, 0, 255);
  Settings settings;
  settings.AreaX2 = c.storedX2;
  settings.AreaY2 = c.storedY2;

  const Counts counts = Compare(reference, current, settings);

  EXPECT_EQ(settings.AreaX2, c.expectedX2);
  EXPECT_EQ(settings.AreaY2, c.expectedY2);
  EXPECT_EQ(counts.changed, c.expectedX2 * c.expectedY2);

  // The replacement stays: a second comparison sees the same bounds.
  Compare(reference, current, settings);
  EXPECT_EQ(settings.AreaX2, c.expectedX2);
  EXPECT_EQ(settings.AreaY2, c.expectedY2);
}

INSTANTIATE_TEST_SUITE_P(CountChangedPixels, LowBoundTest,
                         testing::Values(BoundCase{0, 0, 39, 29}, BoundCase{1, 1, 39, 29},
                                         BoundCase{-7, 20, 39, 20}, BoundCase{10, -1, 10, 29},
                                         BoundCase{2, 2, 2, 2}));

TEST(CountChangedPixels, ReversedRectangleComparesNothing) {
  QImage reference = SolidFrame(20, 10, 0, 0, 0);
  QImage current = SolidFrame(20, 10, 0, 0, 255);
  struct Rect {
    std::int32_t x1, x2, y1, y2;
  };
  // A right bound at or before the left, or a bottom at or before the top, compares nothing. Equal
  // bounds such as 5,5 give an empty rectangle too, yet the call still succeeds and reports the
  // frame's total.
  for (const Rect r : {Rect{10, 5, 0, 9}, Rect{0, 19, 8, 3}, Rect{12, 4, 8, 2}, Rect{5, 5, 0, 9},
                       Rect{0, 19, 4, 4}}) {
    Settings settings;
    settings.AreaX1 = r.x1;
    settings.AreaX2 = r.x2;
    settings.AreaY1 = r.y1;
    settings.AreaY2 = r.y2;
    const Counts counts = Compare(reference, current, settings);
    EXPECT_TRUE(counts.compared);
    EXPECT_EQ(counts.total, 200);
    EXPECT_EQ(counts.changed, 0) << r.x1 << "," << r.x2 << "," << r.y1 << "," << r.y2;
    EXPECT_EQ(counts.unchanged, 0);
  }
}

TEST(CountChangedPixels, DifferentSizesWriteNothingAndConvertNothing) {
  QImage reference(10, 10, QImage::Format_RGB32);
  QImage current(10, 11, QImage::Format_RGB32);
  reference.fill(Qt::black);
  current.fill(Qt::red);
  Settings settings;
  // These low bounds would be rewritten if the comparison went ahead. Finding them still 0
  // afterwards proves the call stopped first.
  settings.AreaX2 = 0;
  settings.AreaY2 = 0;

  const Counts counts = Compare(reference, current, settings);

  // The sizes differ, so the call returns false and leaves every output at -1 and both frames in
  // RGB32.
  EXPECT_FALSE(counts.compared);
  EXPECT_EQ(counts.total, -1);
  EXPECT_EQ(counts.unchanged, -1);
  EXPECT_EQ(counts.changed, -1);
  EXPECT_EQ(reference.format(), QImage::Format_RGB32);
  EXPECT_EQ(current.format(), QImage::Format_RGB32);
  EXPECT_EQ(settings.AreaX2, 0);
  EXPECT_EQ(settings.AreaY2, 0);
}

// Rows of 16 pixels are exactly 48 bytes, so a read past the last pixel of
// the frame leaves the image's allocation; the sanitizer build catches it.
TEST(CountChangedPixels, RectanglePastTheFrameIsClippedToIt) {
  QImage reference = SolidFrame(16, 12, 0, 0, 0);
  QImage current = SolidFrame(16, 12, 0, 0, 255);
  struct Rect {
    std::int32_t x1, x2, y1, y2;
    std::int32_t expectedChanged;
  };
  // Each rectangle is cut to the 16x12 frame for counting. For example, 10..319 by 6..239 counts 6
  // x 6 = 36, and -100..4 by -100..3 counts 4 x 3 = 12. A start at or past the frame's edge counts
  // 0.
  for (const Rect r :
       {Rect{0, 319, 0, 239, 16 * 12}, Rect{-5, 1000, -3, 1000, 16 * 12},
        Rect{10, 319, 6, 239, 6 * 6}, Rect{-100, 4, -100, 3, 4 * 3}, Rect{16, 319, 0, 239, 0},
        Rect{0, 319, 12, 239, 0}, Rect{400, 500, 300, 400, 0}, Rect{-50, 2, 0, 239, 2 * 12}}) {
    Settings settings;
    settings.AreaX1 = r.x1;
    settings.AreaX2 = r.x2;
    settings.AreaY1 = r.y1;
    settings.AreaY2 = r.y2;
    const Counts counts = Compare(reference, current, settings);
    EXPECT_EQ(counts.total, 192);
    EXPECT_EQ(counts.changed, r.expectedChanged)
        << r.x1 << "," << r.x2 << "," << r.y1 << "," << r.y2;
    EXPECT_EQ(counts.unchanged, 0);
    // Clipping is for this comparison only; the stored rectangle stays.
    EXPECT_EQ(settings.AreaX1, r.x1);
    EXPECT_EQ(settings.AreaY1, r.y1);
  }
}

TEST(CountChangedPixels, OtherPixelFormatsAreConvertedInPlace) {
  QImage reference(6, 4, QImage::Format_RGB32);
  QImage current(6, 4, QImage::Format_RGB32);
  reference.fill(QColor(0, 200, 0));
  current.fill(QColor(0, 200, 0));
  // The RGB32 frames are converted to BGR888 in the caller's images, and a pixel's colour survives
  // the conversion.
  current.setPixelColor(1, 1, QColor(255, 200, 0));  // red up by 255
  current.setPixelColor(2, 2, QColor(0, 0, 255));    // green and blue only
  Settings settings = WholeFrameOf(6, 4);

  const Counts counts = Compare(reference, current, settings);

  EXPECT_EQ(reference.format(), QImage::Format_BGR888);
  EXPECT_EQ(current.format(), QImage::Format_BGR888);
  EXPECT_EQ(current.pixelColor(1, 1), QColor(255, 200, 0));
  EXPECT_EQ(counts.changed, 1);
  // Of the 24 pixels, only the one whose red rose counts; the one where only green and blue
  // changed does not.
  EXPECT_EQ(counts.unchanged, 23);
}

TEST(CountChangedPixels, EmptyFramesReportNoChangeAndKeepTheSettings) {
  QImage reference;
  QImage current;
  Settings settings;
  settings.AreaX2 = 0;
  settings.AreaY2 = 1;

  const Counts counts = Compare(reference, current, settings);

  // Null images are equally sized at 0x0, so the call succeeds with every count zero. The low
  // stored bounds 0 and 1 are not replaced as they would be for a real frame.
  EXPECT_TRUE(counts.compared);
  EXPECT_EQ(counts.total, 0);
  EXPECT_EQ(counts.unchanged, 0);
  EXPECT_EQ(counts.changed, 0);
  EXPECT_EQ(settings.AreaX2, 0);
  EXPECT_EQ(settings.AreaY2, 1);
}

TEST(CountChangedPixels, PaddedRowsAreReadFromTheirOwnStart) {
  // 5 pixels need 15 bytes; rows are padded to 16. A comparison that assumed
  // width * 3 per row would drift onto the wrong pixels from row 1 on.
  QImage reference = SolidFrame(5, 4, 0, 0, 0);
  QImage current = reference.copy();
  // Qt aligns each row to 4 bytes, so 15 bytes become 16. This assertion guards the premise of the
  // test.
  ASSERT_EQ(reference.bytesPerLine(), 16);
  SetBgr(current, 4, 3, 0, 0, 255);
  Settings settings = WholeFrameOf(5, 4);
  // Only the bottom-right pixel is compared, so reading from the wrong row offset would miss the
  // change.
  settings.AreaX1 = 4;
  settings.AreaY1 = 3;

  const Counts counts = Compare(reference, current, settings);

  EXPECT_EQ(counts.changed, 1);
  EXPECT_EQ(counts.unchanged, 0);
}

// ---- despeckle ----------------------------------------------------------------

// Two frames drawn as text: 'x' is a pixel whose red changed by the full
// scale, '.' one that stayed; 'o' changed in blue and green only, which is
// no change. Rows are 20 pixels wide, so pixels 0 to 15 go through the
// comparison's blocks of 16 and 16 to 19 through its remainder.
struct DrawnFrames {
  QImage reference;
  QImage current;
};

// The width comes from the first row, so every row must be that long. Both frames start as the
// same solid colour, so only the marks differ. An 'x' moves red from 10 to 250, a step of 240.
DrawnFrames Draw(const std::vector<const char*>& rows) {
  const int width = static_cast<int>(std::strlen(rows.front()));
  const int height = static_cast<int>(rows.size());
  DrawnFrames frames{SolidFrame(width, height, 50, 50, 10), SolidFrame(width, height, 50, 50, 10)};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (rows[y][x] == 'x') SetBgr(frames.current, x, y, 50, 50, 250);
      if (rows[y][x] == 'o') SetBgr(frames.current, x, y, 250, 250, 10);
    }
  }
  return frames;
}

struct DespeckleCase {
  const char* name;
  std::vector<const char*> rows;
  // The rectangle: first column and row, exclusive ends; -1 for the frame's.
  int x1, x2, y1, y2;
  std::int32_t changedWithoutDespeckle;
  std::int32_t changedWithDespeckle;
};

class DespeckleTest : public testing::TestWithParam<DespeckleCase> {};

TEST_P(DespeckleTest, AChangedPixelCountsOnlyWithAChangedNeighbourInTheRectangle) {
  const DespeckleCase& c = GetParam();
  DrawnFrames frames = Draw(c.rows);
  const int width = frames.reference.width();
  const int height = frames.reference.height();
  Settings settings;
  settings.AreaX1 = c.x1;
  // -1 selects the frame's exclusive end, its width or height.
  settings.AreaX2 = c.x2 < 0 ? width : c.x2;
  settings.AreaY1 = c.y1;
  settings.AreaY2 = c.y2 < 0 ? height : c.y2;
  // The unchanged expectation is derived from this product because a changed pixel that
  // despeckling drops counts as unchanged.
  const std::int32_t compared =
      (settings.AreaX2 - settings.AreaX1) * (settings.AreaY2 - settings.AreaY1);

  // Running without despeckle first, on the same frames, shows the raw count that the filter
  // starts from.
  settings.Despeckle = false;
  const Counts plain = Compare(frames.reference, frames.current, settings);
  EXPECT_EQ(plain.changed, c.changedWithoutDespeckle);

  settings.Despeckle = true;
  const Counts despeckled = Compare(frames.reference, frames.current, settings);
  ASSERT_TRUE(despeckled.compared);
  EXPECT_EQ(despeckled.total, width * height);
  EXPECT_EQ(despeckled.changed, c.changedWithDespeckle);
  EXPECT_EQ(despeckled.unchanged, compared - c.changedWithDespeckle)
      << "an ignored pixel counts as unchanged";
}

// The cases cover neighbour shapes, non-neighbours and rectangle edges. For example,
// ABlobCountsWholeAndALoneOneBesideItDoesNot has a 3x3 blob of 9 and one lone pixel, so 10 becomes
// 9. In AWideRectangleThroughTheRemainder, the rectangle is columns 3..19 of rows 1 and 2. The
// row-0 pixels lie outside it, so only (18,1) and (19,2) touch diagonally, giving 2 of 9.
INSTANTIATE_TEST_SUITE_P(
    CountChangedPixels, DespeckleTest,
    testing::Values(
        DespeckleCase{"NothingChanged",
                      {"....................", "....................", "...................."},
                      0,
                      -1,
                      0,
                      -1,
                      0,
                      0},
        DespeckleCase{"ALonePixelIsNoise",
                      {"....................", ".....x..............", "...................."},
                      0,
                      -1,
                      0,
                      -1,
                      1,
                      0},
        DespeckleCase{"ALonePixelInTheRemainder",
                      {"....................", "..................x.", "...................."},
                      0,
                      -1,
                      0,
                      -1,
                      1,
                      0},
        DespeckleCase{"SideBySide",
                      {"....................", ".....xx.............", "...................."},
                      0,
                      -1,
                      0,
                      -1,
                      2,
                      2},
        DespeckleCase{"OneAboveTheOther",
                      {".....x..............", ".....x..............", "...................."},
                      0,
                      -1,
                      0,
                      -1,
                      2,
                      2},
        DespeckleCase{"Diagonal",
                      {"....................", "..x.................", "...x................"},
                      0,
                      -1,
                      0,
                      -1,
                      2,
                      2},
        DespeckleCase{"AntiDiagonal",
                      {"....................", "...x................", "..x................."},
                      0,
                      -1,
                      0,
                      -1,
                      2,
                      2},
        DespeckleCase{"OnePixelApartIsNoTouch",
                      {"x.x.................", "....................", "x.x................."},
                      0,
                      -1,
                      0,
                      -1,
                      4,
                      0},
        DespeckleCase{"AcrossTheBlockBoundary",
                      {"....................", "...............xx...", "...................."},
                      0,
                      -1,
                      0,
                      -1,
                      2,
                      2},
        DespeckleCase{"AcrossTheBlockBoundaryDiagonally",
                      {"...............x....", "................x...", "...................."},
                      0,
                      -1,
                      0,
                      -1,
                      2,
                      2},
        DespeckleCase{"ABlueOrGreenNeighbourIsNoChange",
                      {"....................", ".....xo.............", "....ooo............."},
                      0,
                      -1,
                      0,
                      -1,
                      1,
                      0},
        DespeckleCase{"ABlobCountsWholeAndALoneOneBesideItDoesNot",
                      {".xxx................", ".xxx..........x.....", ".xxx................"},
                      0,
                      -1,
                      0,
                      -1,
                      10,
                      9},
        DespeckleCase{"TheFramesCornersHaveNoNeighboursBeyond",
                      {"x..................x", "....................", "x..................x"},
                      0,
                      -1,
                      0,
                      -1,
                      4,
                      0},
        DespeckleCase{"PairsInTheFramesCorners",
                      {"xx.................x", "...................x", "x..................."},
                      0,
                      -1,
                      0,
                      -1,
                      5,
                      4},
        // The rectangle is columns 2 to 9 and rows 1 to 3; neighbours outside
        // it count as unchanged.
        DespeckleCase{"NeighbourLeftOfTheRectangleDoesNotCount",
                      {"....................", ".xx.................", "....................",
                       "....................", "...................."},
                      2,
                      10,
                      1,
                      4,
                      1,
                      0},
        DespeckleCase{"NeighbourRightOfTheRectangleDoesNotCount",
                      {"....................", "....................", ".........xx.........",
                       "....................", "...................."},
                      2,
                      10,
                      1,
                      4,
                      1,
                      0},
        DespeckleCase{"NeighbourAboveTheRectangleDoesNotCount",
                      {".....x..............", "....x.x.............", "....................",
                       "....................", "...................."},
                      2,
                      10,
                      1,
                      4,
                      2,
                      0},
        DespeckleCase{"NeighbourBelowTheRectangleDoesNotCount",
                      {"....................", "....................", "....................",
                       "......x.............", ".....x.x............"},
                      2,
                      10,
                      1,
                      4,
                      1,
                      0},
        DespeckleCase{"PairsOnTheRectanglesEdgesCount",
                      {"....................", "..x......x..........", "..x......x..........",
                       "..xx....xx..........", "...................."},
                      2,
                      10,
                      1,
                      4,
                      8,
                      8},
        DespeckleCase{"ARectangleOfOneRow",
                      {"....x...............", ".xx.x.xx............", "....x..x............"},
                      1,
                      8,
                      1,
                      2,
                      5,
                      4},
        DespeckleCase{"ARectangleOfOneColumn",
                      {"....x...............", "...xx...............", "...xx...............",
                       "...x................", "....x..............."},
                      4,
                      5,
                      0,
                      -1,
                      4,
                      3},
        DespeckleCase{"AWideRectangleThroughTheRemainder",
                      {"xxxxxxxxxxxxxxxxxxxx", "x.x.x.x.x.x.x.x.x.x.", "...................x"},
                      3,
                      20,
                      1,
                      3,
                      9,
                      2}),
    [](const testing::TestParamInfo<DespeckleCase>& param) { return param.param.name; });

// Despeckling must agree with the eight-neighbour rule read pixel by pixel,
// on noise of several densities and rectangles of every alignment.
TEST(CountChangedPixels, DespeckleAgreesWithAPixelByPixelReadingOnNoise) {
  // A fixed seed makes every density and rectangle repeat exactly.
  std::mt19937 random(11);
  // Roughly a half, a fifth and a twelfth of the pixels change.
  for (const int changedOneIn : {2, 5, 12}) {
    QImage reference = SolidFrame(45, 11, 0, 0, 100);
    QImage current = reference.copy();
    for (int y = 0; y < 11; ++y) {
      for (int x = 0; x < 45; ++x) {
        // Red steps from 100 to 200, a difference of 100, which is over the threshold of 80 set
        // below.
        if (random() % changedOneIn == 0) SetBgr(current, x, y, 0, 0, 200);
      }
    }
    for (const int x1 : {0, 1, 15, 17}) {
      // x2 of 45 reaches the frame's right edge. x1 17 with x2 2 or 16 is reversed, so both the
      // expected changed and unchanged counts are 0.
      for (const int x2 : {2, 16, 33, 44, 45}) {
        for (const std::pair<int, int>& rows :
             {std::pair{0, 11}, std::pair{1, 10}, std::pair{4, 5}}) {
          // Plain names, not a structured binding: the lambda below uses them.
          const int y1 = rows.first;
          const int y2 = rows.second;
          Settings settings = WholeFrameOf(45, 11);
          settings.AreaX1 = x1;
          settings.AreaX2 = x2;
          settings.AreaY1 = y1;
          settings.AreaY2 = y2;
          settings.ChangeThreshold = 80;
          settings.Despeckle = true;
          // Pixels outside the rectangle read as unchanged, which keeps neighbours beyond its
          // edges from counting. Any red difference counts here because the only step drawn is
          // 100.
          const auto changedAt = [&](int x, int y) {
            return x >= x1 && x < x2 && y >= y1 && y < y2 &&
                   current.constScanLine(y)[3 * x + 2] != reference.constScanLine(y)[3 * x + 2];
          };
          std::int32_t expected = 0;
          for (int y = y1; y < y2; ++y) {
            for (int x = x1; x < x2; ++x) {
              bool neighbour = false;
              for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                  neighbour |= (dx != 0 || dy != 0) && changedAt(x + dx, y + dy);
                }
              }
              expected += changedAt(x, y) && neighbour ? 1 : 0;
            }
          }
          const Counts counts = Compare(reference, current, settings);
          EXPECT_EQ(counts.changed, expected) << "one in " << changedOneIn << ", x " << x1 << ".."
                                              << x2 << ", y " << y1 << ".." << y2;
          // Every compared pixel that is not counted, including the lone ones that were dropped,
          // must be reported unchanged.
          EXPECT_EQ(counts.unchanged, std::max(x2 - x1, 0) * (y2 - y1) - expected);
        }
      }
    }
  }
}

// The eight-neighbour rule read pixel by pixel: a pixel inside the
// rectangle whose red changed by the threshold or more counts when one of
// its eight neighbours inside the rectangle did too.
std::int32_t DespeckledByThePixelRule(const QImage& reference, const QImage& current,
                                      const Settings& area) {
  // Reads pixels with the bounds stored in area and treats everything outside them as unchanged.
  // This is the same rule the despeckle cases expect at rectangle edges.
  const auto changedAt = [&](int x, int y) {
    if (x < area.AreaX1 || x >= area.AreaX2 || y < area.AreaY1 || y >= area.AreaY2) {
      return false;
    }
    const int red = 3 * x + 2;
    // The uchar bytes promote to int before the subtraction, so a darkening gives a negative value
    // and std::abs takes its size.
    return std::abs(current.constScanLine(y)[red] - reference.constScanLine(y)[red]) >=
           area.ChangeThreshold;
  };
  const auto hasChangedNeighbour = [&](int x, int y) {
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        if ((dx != 0 || dy != 0) && changedAt(x + dx, y + dy)) {
          return true;
        }
      }
    }
    return false;
  };
  std::int32_t counted = 0;
  for (int y = area.AreaY1; y < area.AreaY2; ++y) {
    for (int x = area.AreaX1; x < area.AreaX2; ++x) {
      counted += changedAt(x, y) && hasChangedNeighbour(x, y) ? 1 : 0;
    }
  }
  return counted;
}

// The same rule on random frames of random sizes: change flags are kept 64
// pixels to a word, so rectangles cross word boundaries at every offset, and
// each byte of a pixel is random so only red may decide.
TEST(CountChangedPixels, DespeckleAgreesWithAPixelByPixelReadingOnRandomFrames) {
  std::mt19937 random(23);
  // One flag buffer is reused across all trials of differing widths, so a stale word left from a
  // wider frame would show up as an extra neighbour.
  std::vector<std::uint64_t> maskRows;  // kept between comparisons, as the monitor does
  for (int trial = 0; trial < 300; ++trial) {
    // Widths up to 300 make rows span up to five 64-pixel words.
    const int width = 1 + static_cast<int>(random() % 300);
    const int height = 1 + static_cast<int>(random() % 9);
    QImage reference(width, height, QImage::Format_BGR888);
    QImage current(width, height, QImage::Format_BGR888);
    // From a few changed pixels to nearly all of them.
    const int changedOneIn = 1 + static_cast<int>(random() % 12);
    for (int y = 0; y < height; ++y) {
      for (int i = 0; i < width * 3; ++i) {
        const auto value = static_cast<uchar>(random());
        reference.scanLine(y)[i] = value;
        // Each byte of the current frame differs with a chance of one in changedOneIn,
        // independently, so blue or green often change while red stays. Only a red difference at
        // or above the threshold may count.
        current.scanLine(y)[i] =
            random() % changedOneIn == 0 ? static_cast<uchar>(random()) : value;
      }
    }
    Settings settings;
    // x1 lies in 0..width-1 and x2 in x1+1..width, so the rectangle is never empty and never
    // passes the frame's edge. The rows are drawn the same way.
    settings.AreaX1 = static_cast<int>(random() % static_cast<unsigned>(width));
    settings.AreaX2 = settings.AreaX1 + 1 + static_cast<int>(random() % (width - settings.AreaX1));
    settings.AreaY1 = static_cast<int>(random() % static_cast<unsigned>(height));
    settings.AreaY2 = settings.AreaY1 + 1 + static_cast<int>(random() % (height - settings.AreaY1));
    // The threshold ranges from 1 to 255, so every value a byte difference can reach is tried.
    settings.ChangeThreshold = 1 + static_cast<int>(random() % 255);
    settings.Despeckle = true;
    // Bounds below 2 would be widened to the frame's; these rectangles are
    // meant as drawn.
    if (settings.AreaX2 < 2 || settings.AreaY2 < 2) {
      continue;
    }
    // The reference count and the failure message use this copy, which the call cannot touch.
    const Settings asDrawn = settings;
    const std::int32_t expected = DespeckledByThePixelRule(reference, current, asDrawn);
    std::int32_t total = 0;
    std::int32_t unchanged = 0;
    std::int32_t changed = 0;
    ASSERT_TRUE(
        CountChangedPixels(reference, current, settings, total, unchanged, changed, maskRows));
    EXPECT_EQ(changed, expected) << width << "x" << height << ", x " << asDrawn.AreaX1 << ".."
                                 << asDrawn.AreaX2 << ", y " << asDrawn.AreaY1 << ".."
                                 << asDrawn.AreaY2 << ", threshold " << asDrawn.ChangeThreshold;
  }
}

// The row buffers are kept between comparisons by the monitor; what one
// comparison leaves in them must not reach the next, also at another size.
TEST(CountChangedPixels, DespeckleRowsKeptBetweenComparisonsCarryNothingOver) {
  // A single buffer is carried through all three comparisons.
  std::vector<std::uint64_t> maskRows;
  std::int32_t total = 0;
  std::int32_t unchanged = 0;
  std::int32_t changed = 0;
  DrawnFrames busy =
      Draw({"xxxxxxxxxxxxxxxxxxxxxx", "xxxxxxxxxxxxxxxxxxxxxx", "xxxxxxxxxxxxxxxxxxxxxx"});
  Settings settings = WholeFrameOf(22, 3);
  settings.Despeckle = true;
  ASSERT_TRUE(CountChangedPixels(busy.reference, busy.current, settings, total, unchanged, changed,
                                 maskRows));
  EXPECT_EQ(changed, 66);

  // A lone pixel follows, first in a 20-wide frame and then in an 8-wide one. If flags from the
  // busy frame survived, the lone pixel would find a changed neighbour and count.
  for (const auto& rows : {std::vector<const char*>{"....................", ".....x..............",
                                                    "...................."},
                           std::vector<const char*>{"........", "...x....", "........"}}) {
    DrawnFrames lone = Draw(rows);
    settings = WholeFrameOf(lone.reference.width(), 3);
    settings.Despeckle = true;
    ASSERT_TRUE(CountChangedPixels(lone.reference, lone.current, settings, total, unchanged,
                                   changed, maskRows));
    EXPECT_EQ(changed, 0) << rows[0];
  }
}

TEST(CountChangedPixels, DespeckleWithEveryDifferenceCounting) {
  // A threshold of 0 or below makes every compared pixel changed; each then
  // has a changed neighbour unless it is the rectangle's only pixel.
  QImage reference = SolidFrame(6, 4, 0, 0, 0);
  QImage current = reference.copy();
  Settings settings = WholeFrameOf(6, 4);
  // With a threshold of 0, even a difference of 0 reaches it, so all 24 identical pixels count as
  // changed and each has neighbours.
  settings.ChangeThreshold = 0;
  settings.Despeckle = true;
  EXPECT_EQ(Compare(reference, current, settings).changed, 24);
  settings.AreaX1 = 2;
  settings.AreaX2 = 3;
  settings.AreaY1 = 1;
  settings.AreaY2 = 2;
  const Counts single = Compare(reference, current, settings);
  // In a 1x1 rectangle, the only pixel changed but has no neighbour inside, so it is reported
  // unchanged.
  EXPECT_EQ(single.changed, 0);
  EXPECT_EQ(single.unchanged, 1);
}

}  // namespace
}  // namespace vigilor

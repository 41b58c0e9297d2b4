#include "MotionComparison.h"

#include "FrameBuilders.h"
#include "Settings.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>

namespace vigilor {
namespace {

using test::SetBgr;
using test::SolidFrame;

struct Counts {
  bool compared = false;
  std::int32_t total = -1;
  std::int32_t unchanged = -1;
  std::int32_t changed = -1;
};

Counts Compare(QImage& reference, QImage& current, Settings& settings) {
  Counts c;
  c.compared = CountChangedPixels(reference, current, settings, c.total, c.unchanged, c.changed);
  return c;
}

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
  for (const std::int32_t sensitivity : {1, 10, 80, 128, 254, 255, 256, 300, 0, -5}) {
    for (const int x1 : {0, 1, 5, 16, 33}) {
      for (const int x2 : {2, 17, 48, 61, 77}) {
        Settings settings = WholeFrameOf(77, 9);
        settings.ChangeThreshold = sensitivity;
        settings.AreaX1 = x1;
        settings.AreaX2 = x2;
        settings.AreaY1 = 1;
        settings.AreaY2 = 8;
        std::int32_t expectedChanged = 0;
        std::int32_t expectedUnchanged = 0;
        for (int y = 1; y < 8; ++y) {
          for (int x = x1; x < x2; ++x) {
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
  Settings settings;  // 0, 319, 0, 239

  const Counts counts = Compare(reference, current, settings);

  EXPECT_EQ(counts.total, 76800);
  EXPECT_EQ(counts.changed, 76241);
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

  EXPECT_EQ(counts.total, 200);
  EXPECT_EQ(counts.changed, 12);
  EXPECT_EQ(counts.unchanged, 0);

  // Pixels just outside the rectangle do not count.
  QImage around = reference.copy();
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
  settings.AreaX2 = 0;
  settings.AreaY2 = 0;

  const Counts counts = Compare(reference, current, settings);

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
  current.setPixelColor(1, 1, QColor(255, 200, 0));  // red up by 255
  current.setPixelColor(2, 2, QColor(0, 0, 255));    // green and blue only
  Settings settings = WholeFrameOf(6, 4);

  const Counts counts = Compare(reference, current, settings);

  EXPECT_EQ(reference.format(), QImage::Format_BGR888);
  EXPECT_EQ(current.format(), QImage::Format_BGR888);
  EXPECT_EQ(current.pixelColor(1, 1), QColor(255, 200, 0));
  EXPECT_EQ(counts.changed, 1);
  EXPECT_EQ(counts.unchanged, 23);
}

TEST(CountChangedPixels, EmptyFramesReportNoChangeAndKeepTheSettings) {
  QImage reference;
  QImage current;
  Settings settings;
  settings.AreaX2 = 0;
  settings.AreaY2 = 1;

  const Counts counts = Compare(reference, current, settings);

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
  ASSERT_EQ(reference.bytesPerLine(), 16);
  SetBgr(current, 4, 3, 0, 0, 255);
  Settings settings = WholeFrameOf(5, 4);
  settings.AreaX1 = 4;
  settings.AreaY1 = 3;

  const Counts counts = Compare(reference, current, settings);

  EXPECT_EQ(counts.changed, 1);
  EXPECT_EQ(counts.unchanged, 0);
}

}  // namespace
}  // namespace vigilor

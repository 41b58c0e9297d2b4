#include "BilinearResize.h"
#include "ReferenceResize.h"

#include <QImage>

#include <gtest/gtest.h>

#include <random>

namespace vigilor {
namespace {

// Blue counts columns, green rows (both times 10); red is 255 at (3, 3) only.
QImage Ramp10x10() {
  QImage image(10, 10, QImage::Format_BGR888);
  for (int y = 0; y < 10; ++y) {
    uchar* row = image.scanLine(y);
    for (int x = 0; x < 10; ++x) {
      row[x * 3] = static_cast<uchar>(x * 10);
      row[x * 3 + 1] = static_cast<uchar>(y * 10);
      row[x * 3 + 2] = (x == 3 && y == 3) ? 255 : 0;
    }
  }
  return image;
}

QImage Noise(int width, int height, std::uint32_t seed) {
  QImage image(width, height, QImage::Format_BGR888);
  std::mt19937 random(seed);
  for (int y = 0; y < height; ++y) {
    for (int i = 0; i < width * 3; ++i) {
      image.scanLine(y)[i] = static_cast<uchar>(random());
    }
  }
  return image;
}

struct Pixel {
  int blue, green, red;
};

Pixel At(const QImage& image, int x, int y) {
  const uchar* p = image.constScanLine(y) + x * 3;
  return {p[0], p[1], p[2]};
}

TEST(BilinearResizeTest, StepsOfTheTwoCameraSizes) {
  const ResizeSteps vga = BilinearSteps(640, 480, 320, 240);
  EXPECT_EQ(vga.x, 65433u);
  EXPECT_EQ(vga.y, 65399u);
  // The last destination pixel reads source columns 636/637, rows 477/478.
  EXPECT_EQ(319u * vga.x / 32768u, 636u);
  EXPECT_EQ(239u * vga.y / 32768u, 477u);
  const ResizeSteps small = BilinearSteps(160, 120, 320, 240);
  EXPECT_EQ(small.x, 16281u);
  EXPECT_EQ(small.y, 16247u);
}

// 10 -> 4 steps 2.25 source pixels: columns and rows 0, 2.25, 4.5, 6.75.
TEST(BilinearResizeTest, PixelsComputedByHand) {
  QImage image = Ramp10x10();
  ResizeBilinear(image, 4, 4);
  ASSERT_EQ(image.size(), QSize(4, 4));
  ASSERT_EQ(image.format(), QImage::Format_BGR888);
  // (1, 1) mixes (2,2) 18432, (3,2) 6144, (2,3) 6144, (3,3) 2048 parts:
  // 737280 / 32768 = 22.5 rounds down; red 255 * 2048 / 32768 = 15.9 too.
  const Pixel p11 = At(image, 1, 1);
  EXPECT_EQ(p11.blue, 22);
  EXPECT_EQ(p11.green, 22);
  EXPECT_EQ(p11.red, 15);
  // (2, 0): column 4.5 on row 0, halfway between 40 and 50.
  const Pixel p20 = At(image, 2, 0);
  EXPECT_EQ(p20.blue, 45);
  EXPECT_EQ(p20.green, 0);
  EXPECT_EQ(p20.red, 0);
  // (0, 0) is the source's corner.
  EXPECT_EQ(At(image, 0, 0).blue, 0);
  // (3, 3): 6.75 in both directions; 60*0.25+70*0.75 = 67.5 -> 67.
  EXPECT_EQ(At(image, 3, 3).blue, 67);
  EXPECT_EQ(At(image, 3, 3).green, 67);
}

// 10 -> 7 gives a step of 42130, whose weights do not divide evenly: the
// truncated products decide the last bit.
TEST(BilinearResizeTest, TruncatedWeights) {
  QImage image = Ramp10x10();
  ResizeBilinear(image, 7, 7);
  // Column 1: fx 9362, weights 23406 and 9362 -> (234060 + 187240) / 32768.
  EXPECT_EQ(At(image, 1, 0).blue, 12);
}

TEST(BilinearResizeTest, SameBitsAsTheRuleWrittenOut) {
  struct Case {
    int sourceWidth, sourceHeight, width, height;
  };
  // Camera sizes, rows with padding (odd widths), shrinking and growing.
  const Case cases[] = {{640, 480, 320, 240}, {160, 120, 320, 240}, {1920, 1080, 320, 240},
                        {322, 242, 320, 240}, {10, 10, 320, 240},   {333, 17, 31, 95}};
  std::uint32_t seed = 1;
  for (const Case& c : cases) {
    const QImage source = Noise(c.sourceWidth, c.sourceHeight, seed++);
    QImage scaled = source;
    ResizeBilinear(scaled, c.width, c.height);
    EXPECT_EQ(scaled, test::ReferenceResize(source, c.width, c.height))
        << c.sourceWidth << "x" << c.sourceHeight << " to " << c.width << "x" << c.height;
  }
}

TEST(BilinearResizeTest, SmallOrEmptyPicturesStayAsTheyAre) {
  for (const QSize size : {QSize(9, 100), QSize(100, 9), QSize(0, 0)}) {
    QImage image = size.isEmpty() ? QImage() : Noise(size.width(), size.height(), 3);
    const QImage before = image;
    ResizeBilinear(image, 320, 240);
    EXPECT_EQ(image, before) << size.width() << "x" << size.height();
  }
  QImage image = Noise(20, 20, 4);
  const QImage before = image;
  ResizeBilinear(image, 0, 240);
  EXPECT_EQ(image, before);
}

TEST(BilinearResizeTest, OtherPixelFormatsAreReadAsTheirColours) {
  QImage rgb(20, 20, QImage::Format_RGB32);
  rgb.fill(QColor(10, 20, 30));
  ResizeBilinear(rgb, 5, 5);
  ASSERT_EQ(rgb.format(), QImage::Format_BGR888);
  EXPECT_EQ(rgb.pixelColor(2, 2), QColor(10, 20, 30));
}

}  // namespace
}  // namespace vigilor

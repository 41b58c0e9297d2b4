#include "MotionComparison.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace vigilor {

namespace {

constexpr int kBytesPerPixel = 3;
constexpr int kRedOffset = 2;  // blue, green, red

void ConvertToBgr(QImage& bitmap) {
  if (bitmap.format() != QImage::Format_BGR888) {
    bitmap.convertTo(QImage::Format_BGR888);
  }
}

constexpr int kPixelsPerBlock = 16;
constexpr int kBlockBytes = kPixelsPerBlock * kBytesPerPixel;  // three 16-byte vectors

// 1 on the red byte of each pixel of a block, 0 on blue and green.
constexpr std::array<std::uint8_t, kBlockBytes> kRedBytes = [] {
  std::array<std::uint8_t, kBlockBytes> lanes{};
  for (int i = kRedOffset; i < kBlockBytes; i += kBytesPerPixel) {
    lanes[i] = 1;
  }
  return lanes;
}();

inline std::uint8_t AbsoluteDifference(std::uint8_t a, std::uint8_t b) {
  return static_cast<std::uint8_t>(a > b ? a - b : b - a);
}

// Changed pixels among `pixels` BGR pixels from the two row pointers on, for
// a threshold of 1 to 255. Picking every third byte keeps the compiler from
// using whole vector loads, so blocks of 16 pixels are compared byte for byte
// and a mask keeps the red results only; the count is an addition, not a
// branch. The bytes read are those of the compared pixels, nothing beyond.
std::int32_t ChangedInRow(const uchar* reference, const uchar* current, int pixels,
                          std::uint8_t threshold) {
  std::int32_t changed = 0;
  int pixel = 0;
  for (; pixel + kPixelsPerBlock <= pixels; pixel += kPixelsPerBlock) {
    const uchar* a = reference + qsizetype{pixel} * kBytesPerPixel;
    const uchar* b = current + qsizetype{pixel} * kBytesPerPixel;
    std::uint8_t inBlock = 0;  // at most 16
    for (int i = 0; i < kBlockBytes; ++i) {
      inBlock += static_cast<int>(AbsoluteDifference(a[i], b[i]) >= threshold) & kRedBytes[i];
    }
    changed += inBlock;
  }
  for (; pixel < pixels; ++pixel) {
    const qsizetype red = qsizetype{pixel} * kBytesPerPixel + kRedOffset;
    changed += static_cast<int>(AbsoluteDifference(reference[red], current[red]) >= threshold);
  }
  return changed;
}

}  // namespace

bool CountChangedPixels(QImage& reference, QImage& current, Settings& settings, std::int32_t& total,
                        std::int32_t& unchanged, std::int32_t& changed) {
  const int threshold = settings.ChangeThreshold;
  if (reference.size() != current.size()) {
    return false;
  }
  ConvertToBgr(reference);
  ConvertToBgr(current);

  const int width = reference.width();
  const int height = reference.height();
  total = width * height;
  unchanged = 0;
  changed = 0;
  if (width == 0 || height == 0) {
    return true;  // no frame yet: nothing to compare, nothing to replace
  }

  // A bound below 2 means "to the end of the picture".
  if (settings.AreaY2 < 2) {
    settings.AreaY2 = height - 1;
  }
  if (settings.AreaX2 < 2) {
    settings.AreaX2 = width - 1;
  }

  // The rectangle was marked on a 320 x 240 picture and may reach past a
  // smaller frame. We clip it to the frame instead of refusing it, so a
  // smaller camera still watches the part of the rectangle it can see; the
  // stored rectangle stays as the user drew it.
  const int x1 = std::max(settings.AreaX1, 0);
  const int x2 = std::min(settings.AreaX2, width);
  const int y1 = std::max(settings.AreaY1, 0);
  const int y2 = std::min(settings.AreaY2, height);
  if (x2 <= x1 || y2 <= y1) {
    return true;  // reversed or outside the frame: nothing compared
  }

  const int pixelsPerRow = x2 - x1;
  const std::int32_t compared = pixelsPerRow * (y2 - y1);
  std::int32_t changedCount = 0;
  if (threshold <= 0) {
    changedCount = compared;  // every difference reaches it
  } else if (threshold <= 255) {
    const qsizetype firstByte = qsizetype{x1} * kBytesPerPixel;
    const auto threshold8 = static_cast<std::uint8_t>(threshold);
    for (int y = y1; y < y2; ++y) {
      changedCount += ChangedInRow(reference.constScanLine(y) + firstByte,
                                   current.constScanLine(y) + firstByte, pixelsPerRow, threshold8);
    }
  }  // above 255 no difference can reach it
  changed = changedCount;
  unchanged = compared - changedCount;
  return true;
}

}  // namespace vigilor

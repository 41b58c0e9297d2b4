#include "MotionComparison.h"

#include <algorithm>
#include <cstdlib>

namespace vigilor {

namespace {

constexpr int kBytesPerPixel = 3;
constexpr int kRedOffset = 2;  // blue, green, red

void ConvertToBgr(QImage& bitmap) {
  if (bitmap.format() != QImage::Format_BGR888) {
    bitmap.convertTo(QImage::Format_BGR888);
  }
}

// Changed pixels among `pixels` red components that lie 3 bytes apart from
// the two start pointers on. Counting with an addition instead of a branch lets the compiler
// keep the loop straight.
std::int32_t ChangedInRow(const uchar* referenceRed, const uchar* currentRed, int pixels,
                          int threshold) {
  std::int32_t changed = 0;
  for (int i = 0; i < pixels * kBytesPerPixel; i += kBytesPerPixel) {
    const int difference = std::abs(int{referenceRed[i]} - int{currentRed[i]});
    changed += difference >= threshold;
  }
  return changed;
}

}  // namespace

bool CompareBitmaps(QImage& reference, QImage& current, Settings& settings, std::int32_t& total,
                    std::int32_t& unchanged, std::int32_t& changed) {
  const int threshold = settings.Sensitivity;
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
  const qsizetype firstRedByte = qsizetype{x1} * kBytesPerPixel + kRedOffset;
  std::int32_t changedCount = 0;
  for (int y = y1; y < y2; ++y) {
    changedCount += ChangedInRow(reference.constScanLine(y) + firstRedByte,
                                 current.constScanLine(y) + firstRedByte, pixelsPerRow, threshold);
  }
  changed = changedCount;
  unchanged = pixelsPerRow * (y2 - y1) - changedCount;
  return true;
}

}  // namespace vigilor

#include "BilinearResize.h"

#include <vector>

namespace vigilor {

namespace {

constexpr std::uint32_t kOne = 32768;  // 1.0 in 15-bit fixed point
constexpr int kShift = 15;
constexpr int kMinimumSide = 10;

// Where one destination column reads: the left source pixel's byte offset
// and the four weights' horizontal part.
struct Column {
  std::uint32_t offset;  // byte offset of source pixel ix in its row
  std::uint32_t fx;      // fraction towards pixel ix + 1
};

}  // namespace

ResizeSteps BilinearSteps(int sourceWidth, int sourceHeight, int width, int height) {
  ResizeSteps steps;
  if (width > 0 && sourceWidth > 0) {
    steps.x =
        static_cast<std::uint32_t>(sourceWidth - 1) * kOne / static_cast<std::uint32_t>(width);
  }
  if (height > 0 && sourceHeight > 0) {
    steps.y =
        static_cast<std::uint32_t>(sourceHeight - 1) * kOne / static_cast<std::uint32_t>(height);
  }
  return steps;
}

void ResizeBilinear(QImage& bitmap, int width, int height) {
  if (bitmap.width() < kMinimumSide || bitmap.height() < kMinimumSide || width < 1 || height < 1) {
    return;
  }
  // The private copy: the destination is a new picture, the source is the old.
  const QImage source = bitmap.format() == QImage::Format_BGR888
                            ? bitmap
                            : bitmap.convertToFormat(QImage::Format_BGR888);
  QImage destination(width, height, QImage::Format_BGR888);
  const ResizeSteps steps = BilinearSteps(source.width(), source.height(), width, height);

  // The horizontal position of a column is the same on every row.
  std::vector<Column> columns(static_cast<std::size_t>(width));
  std::uint32_t sx = 0;
  for (Column& column : columns) {
    column.offset = (sx >> kShift) * 3;
    column.fx = sx & (kOne - 1);
    sx += steps.x;
  }

  std::uint32_t sy = 0;
  for (int y = 0; y < height; ++y) {
    const uchar* r0 = source.constScanLine(static_cast<int>(sy >> kShift));
    const uchar* r1 = source.constScanLine(static_cast<int>(sy >> kShift) + 1);
    const std::uint32_t fy = sy & (kOne - 1);
    const std::uint32_t gy = kOne - fy;
    uchar* out = destination.scanLine(y);
    for (const Column& column : columns) {
      const std::uint32_t wTR = (column.fx * gy) >> kShift;
      const std::uint32_t wTL = gy - wTR;
      const std::uint32_t wBR = (column.fx * fy) >> kShift;
      const std::uint32_t wBL = fy - wBR;
      const uchar* a = r0 + column.offset;
      const uchar* b = r1 + column.offset;
      for (int c = 0; c < 3; ++c) {
        out[c] = static_cast<uchar>((a[c] * wTL + a[c + 3] * wTR + b[c] * wBL + b[c + 3] * wBR) >>
                                    kShift);
      }
      out += 3;
    }
    sy += steps.y;
  }
  bitmap = std::move(destination);
}

}  // namespace vigilor

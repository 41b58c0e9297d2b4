#pragma once

#include <QImage>

#include <cstdint>

namespace vigilor::test {

// The scaling rule written out step by step, one pixel and one colour at a
// time with no table: what the real scaler must match to the bit, and the
// base line its speed is measured against.
inline QImage ReferenceResize(const QImage& source, int width, int height) {
  const std::uint32_t xstep =
      static_cast<std::uint32_t>(source.width() - 1) * 32768u / static_cast<std::uint32_t>(width);
  const std::uint32_t ystep =
      static_cast<std::uint32_t>(source.height() - 1) * 32768u / static_cast<std::uint32_t>(height);
  QImage result(width, height, QImage::Format_BGR888);
  std::uint32_t sy = 0;
  for (int y = 0; y < height; ++y) {
    const uchar* r0 = source.constScanLine(static_cast<int>(sy / 32768u));
    const uchar* r1 = source.constScanLine(static_cast<int>(sy / 32768u) + 1);
    const std::uint32_t fy = sy % 32768u;
    const std::uint32_t gy = 32768u - fy;
    std::uint32_t sx = 0;
    for (int x = 0; x < width; ++x) {
      const std::uint32_t ix = sx / 32768u;
      const std::uint32_t fx = sx % 32768u;
      const std::uint32_t wTR = (fx * gy) / 32768u;
      const std::uint32_t wTL = gy - wTR;
      const std::uint32_t wBR = (fx * fy) / 32768u;
      const std::uint32_t wBL = fy - wBR;
      for (std::uint32_t c = 0; c < 3; ++c) {
        const std::uint32_t value = (r0[ix * 3 + c] * wTL + r0[(ix + 1) * 3 + c] * wTR +
                                     r1[ix * 3 + c] * wBL + r1[(ix + 1) * 3 + c] * wBR) /
                                    32768u;
        result.scanLine(y)[static_cast<std::uint32_t>(x) * 3 + c] = static_cast<uchar>(value);
      }
      sx += xstep;
    }
    sy += ystep;
  }
  return result;
}

}  // namespace vigilor::test

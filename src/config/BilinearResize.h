#pragma once

#include <QImage>

#include <cstdint>

namespace vigilor {

// Source steps per destination pixel, in 1/32768 of a source pixel.
struct ResizeSteps {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
};

// The steps for scaling a picture of `sourceWidth` x `sourceHeight` to
// `width` x `height`: (source size - 1) * 32768 / destination size, so the
// last destination pixel still has a source pixel right and below it.
ResizeSteps BilinearSteps(int sourceWidth, int sourceHeight, int width, int height);

// Scales `bitmap` in place to `width` x `height` by bilinear interpolation in
// 15-bit fixed point, with every product rounded down, so the result is the
// same to the bit on every machine. A picture narrower or lower than 10
// pixels, or an empty target size, is left as it is. The result is
// Format_BGR888.
void ResizeBilinear(QImage& bitmap, int width, int height);

}  // namespace vigilor

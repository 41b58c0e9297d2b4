#pragma once

#include <QImage>

#include <algorithm>
#include <cstdint>

namespace vigilor::test {

// Small hand-made frames in the camera's layout (blue, green, red bytes).
inline QImage SolidFrame(int width, int height, std::uint8_t blue, std::uint8_t green,
                         std::uint8_t red) {
  QImage frame(width, height, QImage::Format_BGR888);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = frame.scanLine(y);
    for (int x = 0; x < width; ++x) {
      row[3 * x] = blue;
      row[3 * x + 1] = green;
      row[3 * x + 2] = red;
    }
  }
  return frame;
}

inline void SetBgr(QImage& frame, int x, int y, std::uint8_t blue, std::uint8_t green,
                   std::uint8_t red) {
  std::uint8_t* pixel = frame.scanLine(y) + 3 * x;
  pixel[0] = blue;
  pixel[1] = green;
  pixel[2] = red;
}

// Smooth ramps running a different way in each channel, so a swapped
// channel or a misplaced row shows after the JPEG round trip.
inline QImage GradientFrame(int width, int height) {
  QImage frame(width, height, QImage::Format_BGR888);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      SetBgr(frame, x, y, static_cast<std::uint8_t>(x * 255 / std::max(width - 1, 1)),
             static_cast<std::uint8_t>(y * 255 / std::max(height - 1, 1)),
             static_cast<std::uint8_t>(255 - (x + y) * 255 / std::max(width + height - 2, 1)));
    }
  }
  return frame;
}

}  // namespace vigilor::test

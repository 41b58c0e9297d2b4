#pragma once

#include <QImage>
#include <QRect>

#include <cstring>

namespace vigilor::test {

// The smallest rectangle holding every pixel where two equally sized
// pictures differ; a null rectangle when they are the same.
inline QRect DifferenceBox(const QImage& a, const QImage& b) {
  const QImage left = a.convertToFormat(QImage::Format_BGR888);
  const QImage right = b.convertToFormat(QImage::Format_BGR888);
  QRect box;
  for (int y = 0; y < left.height(); ++y) {
    const uchar* l = left.constScanLine(y);
    const uchar* r = right.constScanLine(y);
    for (int x = 0; x < left.width(); ++x) {
      if (std::memcmp(l + 3 * x, r + 3 * x, 3) != 0) {
        box |= QRect(x, y, 1, 1);
      }
    }
  }
  return box;
}

// How many pixels inside `area` differ between the two pictures.
inline int DifferentPixels(const QImage& a, const QImage& b, const QRect& area) {
  int count = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      count += a.pixel(x, y) != b.pixel(x, y);
    }
  }
  return count;
}

}  // namespace vigilor::test

#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QTemporaryDir>

#include "LibJpegWriter.h"
#include "TempDir.h"

#include <algorithm>
#include <cstdlib>

namespace vigilor::test {

// Ramps in each channel with solid blocks in three corners, so a stretched,
// shifted, flipped or channel-swapped picture shows.
inline QImage scenePicture(int width, int height) {
  QImage image(width, height, QImage::Format_BGR888);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      image.setPixel(
          x, y, qRgb(x * 255 / std::max(width - 1, 1), y * 255 / std::max(height - 1, 1), 128));
    }
  }
  QPainter painter(&image);
  painter.fillRect(QRect(0, 0, width / 4, height / 4), QColor(Qt::red));
  painter.fillRect(QRect(width * 3 / 4, 0, width / 4, height / 4), QColor(Qt::blue));
  painter.fillRect(QRect(0, height * 3 / 4, width / 4, height / 4), QColor(Qt::white));
  return image;
}

// The JPEG file the program's own writer makes of `picture`, as bytes.
inline QByteArray jpegBytes(const QImage& picture) {
  TempDir dir;
  const QString path = dir.path(QStringLiteral("frame.jpg"));
  if (!LibJpegWriter().write(picture, path).isEmpty()) return {};
  return TempDir::readBytes(path);
}

// Mean difference per channel over `area` of two pictures.
inline double meanError(const QImage& a, const QImage& b, const QRect& area) {
  double sum = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      const QRgb p = a.pixel(x, y);
      const QRgb q = b.pixel(x, y);
      sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
             std::abs(qBlue(p) - qBlue(q));
    }
  }
  return sum / (3.0 * area.width() * area.height());
}

}  // namespace vigilor::test

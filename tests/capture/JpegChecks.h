/*
 * Test helpers that judge a written snapshot. IsSnapshotJpeg decodes the file with readJpeg and
 * checks its encoding, quantisation and size, in that order. It returns a gtest assertion result,
 * so a failed check reports its own reason. MeanError measures how far a decoded picture strays
 * from the frame it came from, after both are brought to BGR888.
 */
#pragma once

#include "LibJpegReader.h"

#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <cstdlib>

namespace vigilor::test {

// Decodes a snapshot file and checks what every snapshot must be: baseline
// JFIF colour at quality 90, of the frame's size.
inline testing::AssertionResult IsSnapshotJpeg(const QString& path, QSize size,
                                               QImage* decoded = nullptr) {
  QImage picture;
  JpegInfo info;
  QString error;
  if (!readJpeg(path, picture, &info, &error)) {
    return testing::AssertionFailure() << error.toStdString();
  }
  // JPEG files carry no quality field, so quality 90 is recognised by the two tables matching
  // these element by element, in order.
  const auto quality90 = standardQuantTables(90);
  if (!info.baseline || info.progressive) {
    return testing::AssertionFailure() << "not baseline";
  }
  if (info.components != 3 || !info.ycbcr || !info.jfif) {
    return testing::AssertionFailure()
           << "not JFIF YCbCr colour: " << info.components << " components";
  }
  if (info.quantTables.size() != 2 || info.quantTables[0] != quality90[0] ||
      info.quantTables[1] != quality90[1]) {
    return testing::AssertionFailure() << "quantisation tables are not those of quality 90";
  }
  if (picture.size() != size) {
    return testing::AssertionFailure() << "size " << picture.width() << "x" << picture.height();
  }
  // The decoded picture is handed out only after every check has passed, so a caller never
  // compares pixels from a file that failed one.
  if (decoded != nullptr) {
    *decoded = picture;
  }
  return testing::AssertionSuccess();
}

// Mean absolute difference per byte of two equally sized BGR pictures.
inline double MeanError(const QImage& a, const QImage& b) {
  const QImage left = a.convertToFormat(QImage::Format_BGR888);
  const QImage right = b.convertToFormat(QImage::Format_BGR888);
  double sum = 0;
  for (int y = 0; y < left.height(); ++y) {
    const uchar* l = left.constScanLine(y);
    const uchar* r = right.constScanLine(y);
    for (int i = 0; i < left.width() * 3; ++i) {
      sum += std::abs(int{l[i]} - int{r[i]});
    }
  }
  // Divides by every byte, three per pixel. For example, two 2x1 pictures that differ by 30 in one
  // byte give 30 / 6 = 5. The loop bounds come from the first picture only, so both must be the
  // same size.
  return sum / (double(left.width()) * left.height() * 3);
}

}  // namespace vigilor::test

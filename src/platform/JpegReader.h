#pragma once

#include <QImage>
#include <QString>

namespace vigilor {

// Decodes JPEG files for showing them.
class JpegReader {
 public:
  virtual ~JpegReader() = default;
  // Decodes `path` into a Format_BGR888 picture; false, with `picture`
  // untouched, when the file cannot be read or is not a JPEG.
  virtual bool read(const QString& path, QImage& picture) const = 0;
};

}  // namespace vigilor

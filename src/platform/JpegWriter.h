#pragma once

#include <QImage>
#include <QString>

namespace vigilor {

// Saves a frame as a JPEG file. The snapshot code sees only this interface,
// so it never depends on the codec library.
class JpegWriter {
 public:
  virtual ~JpegWriter() = default;

  // Writes `frame` to `path`, replacing an existing file only once the new
  // one is complete (in a folder that takes no new files, a writable file is
  // rewritten in place instead). Returns an empty text on success, otherwise a
  // message that names the file and the reason ("Unable to write /x/y.jpg:
  // Permission denied"); the previous file is then left as it was, unless an
  // in-place write failed part way.
  virtual QString write(const QImage& frame, const QString& path) = 0;
};

}  // namespace vigilor

#pragma once

#include "JpegWriter.h"

namespace vigilor {

// Snapshot files through libjpeg-turbo: baseline JFIF, three components
// (YCbCr), the frame's own size. The file appears under its name only when it
// is complete: it is written to a hidden temporary file in the same folder,
// flushed to disk and renamed over the target. Where the folder takes no new
// file but the target is writable, the target is rewritten in place.
class LibJpegWriter final : public JpegWriter {
 public:
  static constexpr int kSnapshotQuality = 90;

  explicit LibJpegWriter(int quality = kSnapshotQuality) : quality_(quality) {}

  QString write(const QImage& frame, const QString& path) override;

 private:
  int quality_;
};

}  // namespace vigilor

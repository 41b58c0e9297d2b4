#pragma once

#include "CompressionChoice.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QSpinBox;

namespace vigilor {

// Asks how a video file stores its frames: for AVI, full uncompressed frames
// or Motion-JPEG; for MP4 (an initial choice of H.264 or of the camera's own
// stream), H.264 and, for a network camera, its stream as it sends it. The
// codecs encoded here take a quality from 1 to 100. A box lets a watcher
// left alone take this choice for its next files without asking.
class VideoCompressionDialog final : public QDialog {
  Q_OBJECT

 public:
  VideoCompressionDialog(const CompressionChoice& initial, bool cameraStreamOffered,
                         QWidget* parent = nullptr);

  CompressionChoice choice() const;

  QComboBox* compressor() const { return compressor_; }
  QSpinBox* quality() const { return quality_; }
  QCheckBox* useWithoutAsking() const { return useWithoutAsking_; }

 private:
  void showCompressor();

  QComboBox* compressor_;
  QSpinBox* quality_;
  QCheckBox* useWithoutAsking_;
};

}  // namespace vigilor

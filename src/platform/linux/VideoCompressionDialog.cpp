/*
 * Builds the compression dialog. The initial codec decides which group of compressors the list
 * offers, and each item carries its codec as item data. choice() reads the codec back from the
 * selected item, together with the spin box's quality. Each change of selection runs
 * showCompressor, which disables the quality box for codecs that take no quality, and the
 * constructor runs it once so the first state already matches.
 */
#include "VideoCompressionDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QSpinBox>

namespace vigilor {

VideoCompressionDialog::VideoCompressionDialog(const CompressionChoice& initial,
                                               bool cameraStreamOffered, QWidget* parent)
    : QDialog(parent),
      compressor_(new QComboBox(this)),
      quality_(new QSpinBox(this)),
      useWithoutAsking_(new QCheckBox(QStringLiteral("&Use this choice without asking"), this)) {
  setObjectName(QStringLiteral("VideoCompressionDialog"));
  setWindowTitle(QStringLiteral("Video Compression"));
  // Without the camera stream offered only H.264 is listed, so an initial camera-stream choice
  // comes back from choice() as H.264.
  if (initial.codec == VideoCodec::kH264 || initial.codec == VideoCodec::kCameraStream) {
    // An MP4 file holds H.264 encoded here, or a network camera's own stream.
    compressor_->addItem(QStringLiteral("H.264"), static_cast<int>(VideoCodec::kH264));
    if (cameraStreamOffered) {
      compressor_->addItem(QStringLiteral("As the camera sends it"),
                           static_cast<int>(VideoCodec::kCameraStream));
      // Index 1 is the camera-stream item just added, so an initial stream choice selects it and
      // H.264 is otherwise kept.
      compressor_->setCurrentIndex(initial.codec == VideoCodec::kCameraStream ? 1 : 0);
    }
  } else {
    compressor_->addItem(QStringLiteral("Full Frames (Uncompressed)"),
                         static_cast<int>(VideoCodec::kUncompressed));
    compressor_->addItem(QStringLiteral("Motion-JPEG"), static_cast<int>(VideoCodec::kMotionJpeg));
    // Any initial codec outside the MP4 pair other than Motion-JPEG selects uncompressed frames at
    // index 0.
    compressor_->setCurrentIndex(initial.codec == VideoCodec::kMotionJpeg ? 1 : 0);
  }
  // The range is set before the value so that setValue clamps: an initial quality of 0 shows as 1,
  // and 150 shows as 100.
  quality_->setRange(1, 100);
  quality_->setValue(initial.quality);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  auto* form = new QFormLayout(this);
  form->addRow(QStringLiteral("&Compressor:"), compressor_);
  form->addRow(QStringLiteral("Compression &Quality:"), quality_);
  form->addRow(useWithoutAsking_);
  form->addRow(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(compressor_, &QComboBox::currentIndexChanged, this, [this] { showCompressor(); });
  // Run once by hand, because the signal only fires on later changes of selection.
  showCompressor();
}

void VideoCompressionDialog::showCompressor() {
  // Full frames, and a stream stored as it is, have no quality to choose.
  const VideoCodec codec = choice().codec;
  quality_->setEnabled(codec != VideoCodec::kUncompressed && codec != VideoCodec::kCameraStream);
}

CompressionChoice VideoCompressionDialog::choice() const {
  return {static_cast<VideoCodec>(compressor_->currentData().toInt()), quality_->value()};
}

}  // namespace vigilor

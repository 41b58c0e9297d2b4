#include "VideoPreview.h"

#include "GstFrameConverter.h"
#include "GstFrameSlot.h"

#include <QPainter>

namespace vigilor {

VideoPreview::VideoPreview(std::shared_ptr<const gst::FrameSlot> frames, QWidget* parent)
    : QWidget(parent),
      frames_(std::move(frames)),
      converter_(std::make_unique<gst::FrameConverter>()) {
  // Every pixel is painted each time, so Qt need not clear first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

VideoPreview::~VideoPreview() = default;

void VideoPreview::setKeepAspect(bool keep) {
  if (keep == keepAspect_) {
    return;
  }
  keepAspect_ = keep;
  update();
}

bool VideoPreview::isShowing() const {
  return isVisible() && !window()->isMinimized() && !visibleRegion().isEmpty();
}

QRect VideoPreview::pictureArea(QSize frameSize) const {
  const QRect area = rect();
  if (!keepAspect_ || frameSize.isEmpty()) {
    return area;
  }
  QRect fitted(QPoint(0, 0), frameSize.scaled(area.size(), Qt::KeepAspectRatio));
  fitted.moveCenter(area.center());
  return fitted;
}

void VideoPreview::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  const QRect area = rect();
  std::uint64_t sequence = 0;
  // Our own reference keeps the buffer alive while it is converted; the
  // streaming thread meanwhile puts newer frames into the slot.
  const gst::SamplePtr sample = frames_->latest(&sequence);
  if (!sample) {
    picture_ = QImage();
    painter.fillRect(area, Qt::black);
    return;
  }

  if (sequence != pictureSequence_ || pictureArea(pictureFrameSize_).size() != pictureTarget_) {
    const QSize frameSize = gst::FrameConverter::frameSize(sample.get());
    const QSize target = pictureArea(frameSize).size();
    if (!frameSize.isEmpty() && converter_->toPicture(sample.get(), target, picture_)) {
      pictureFrameSize_ = frameSize;
      pictureTarget_ = target;
    }
    // A corrupt frame is not tried again at every repaint.
    pictureSequence_ = sequence;
  }
  if (picture_.isNull()) {
    painter.fillRect(area, Qt::black);
    return;
  }

  const QRect target = pictureArea(pictureFrameSize_);
  if (target != area) {
    const QRegion bars = QRegion(area).subtracted(QRegion(target));
    for (const QRect& bar : bars) {
      painter.fillRect(bar, Qt::black);
    }
  }
  if (picture_.size() == target.size()) {
    painter.drawImage(target.topLeft(), picture_);
  } else {
    // A Motion-JPEG picture decoded at the nearest reduced scale.
    painter.drawImage(target, picture_);
  }
}

}  // namespace vigilor

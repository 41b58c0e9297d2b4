#include "VideoPreview.h"

#include "GstFrameSlot.h"

#include <QPainter>

namespace vigilor {

VideoPreview::VideoPreview(std::shared_ptr<const gst::FrameSlot> frames, QWidget* parent)
    : QWidget(parent), frames_(std::move(frames)) {
  // Every pixel is painted each time, so Qt need not clear first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void VideoPreview::setKeepAspect(bool keep) {
  if (keep == keepAspect_) return;
  keepAspect_ = keep;
  update();
}

void VideoPreview::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect area = rect();
  // Our own reference keeps the buffer alive while it is drawn; the
  // streaming thread meanwhile puts newer frames into the slot.
  const gst::SamplePtr sample = frames_->latest();
  if (!sample) {
    painter.fillRect(area, Qt::black);
    return;
  }
  const gst::MappedFrame frame(sample.get());
  const QImage& picture = frame.image();
  if (picture.isNull()) {
    painter.fillRect(area, Qt::black);
    return;
  }

  QRect target = area;
  if (keepAspect_) {
    const QSize fitted = picture.size().scaled(area.size(), Qt::KeepAspectRatio);
    target = QRect(QPoint(0, 0), fitted);
    target.moveCenter(area.center());
    // The bars around the picture.
    const QRegion bars = QRegion(area).subtracted(QRegion(target));
    for (const QRect& bar : bars) painter.fillRect(bar, Qt::black);
  }
  painter.drawImage(target, picture);
}

}  // namespace vigilor

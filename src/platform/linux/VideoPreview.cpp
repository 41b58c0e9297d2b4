#include "VideoPreview.h"

#include "GstFrameConverter.h"
#include "GstFrameSlot.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace vigilor {

namespace {

// Light grey: readable on the black, yet plainly not part of a picture.
constexpr QRgb kPlaceholderColour = qRgb(200, 200, 200);

}  // namespace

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

void VideoPreview::setPlaceholder(const QString& text) {
  if (text == placeholder_) {
    return;
  }
  placeholder_ = text;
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
    paintEmpty(painter);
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
    paintEmpty(painter);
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

void VideoPreview::paintEmpty(QPainter& painter) {
  painter.fillRect(rect(), Qt::black);
  if (placeholder_.isEmpty()) {
    return;
  }
  // The first line says what is going on, the rest what to do about it.
  const QString heading = placeholder_.section(QLatin1Char('\n'), 0, 0);
  const QString hint = placeholder_.section(QLatin1Char('\n'), 1);
  QFont headingFont = font();
  headingFont.setPixelSize(16);
  headingFont.setBold(true);
  QFont hintFont = font();
  hintFont.setPixelSize(12);
  const QRect textArea = rect().adjusted(12, 12, -12, -12);
  constexpr int kFlags = Qt::AlignHCenter | Qt::TextWordWrap;
  const QRect headingSize = QFontMetrics(headingFont).boundingRect(textArea, kFlags, heading);
  const QRect hintSize =
      hint.isEmpty() ? QRect() : QFontMetrics(hintFont).boundingRect(textArea, kFlags, hint);
  constexpr int kGap = 6;
  const int height = headingSize.height() + (hint.isEmpty() ? 0 : kGap + hintSize.height());
  int top = textArea.top() + std::max(0, (textArea.height() - height) / 2);
  painter.setPen(QColor(kPlaceholderColour));
  painter.setFont(headingFont);
  painter.drawText(QRect(textArea.left(), top, textArea.width(), headingSize.height()), kFlags,
                   heading);
  if (!hint.isEmpty()) {
    top += headingSize.height() + kGap;
    painter.setFont(hintFont);
    painter.drawText(QRect(textArea.left(), top, textArea.width(), hintSize.height()), kFlags,
                     hint);
  }
}

}  // namespace vigilor

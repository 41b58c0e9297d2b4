/*
 * Keeps one picture in 24-bit BGR form and paints it stretched over the whole widget, forwarding
 * mouse press, move and release as signals with the position in widget pixels. drawOutline inverts
 * a dotted rectangle directly in the stored picture. Its dash counter runs on across all four
 * sides, so every call with the same corners touches exactly the same pixels, and a second call
 * undoes the first.
 */
#include "PreviewImage.h"

#include <QMouseEvent>
#include <QPainter>

namespace vigilor {

PreviewImage::PreviewImage(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void PreviewImage::setPicture(const QImage& picture) {
  // Forcing three bytes per pixel is what lets invertLine address pixel x at byte x*3; a null
  // picture stays null so painting and outlining skip.
  picture_ = picture.isNull() || picture.format() == QImage::Format_BGR888
                 ? picture
                 : picture.convertToFormat(QImage::Format_BGR888);
  update();
}

void PreviewImage::drawOutline(int x1, int y1, int x2, int y2) {
  if (picture_.isNull()) {
    return;
  }
  // Shared by all four sides, so the dot pattern continues around corners instead of restarting on
  // each side.
  int dash = 0;
  invertLine({x1, y1}, {x2, y1}, dash);
  invertLine({x2, y1}, {x2, y2}, dash);
  invertLine({x2, y2}, {x1, y2}, dash);
  invertLine({x1, y2}, {x1, y1}, dash);
  update();
}

// A horizontal or vertical line from `from` up to, not including, `to`;
// every other pixel along the whole outline is inverted.
void PreviewImage::invertLine(QPoint from, QPoint to, int& dash) {
  // Each of dx and dy is the sign of the move, -1, 0 or 1; e.g. from (5,2) to (1,2) gives dx -1,
  // dy 0.
  const int dx = static_cast<int>(to.x() > from.x()) - static_cast<int>(to.x() < from.x());
  const int dy = static_cast<int>(to.y() > from.y()) - static_cast<int>(to.y() < from.y());
  for (QPoint p = from; p != to; p += QPoint(dx, dy), ++dash) {
    // The counter still advances for pixels outside the picture, so clipping never shifts which
    // pixels get inverted.
    if ((dash & 1) != 0 || !picture_.rect().contains(p)) {
      continue;
    }
    // scanLine is used per row because rows may be padded past width*3 bytes.
    uchar* pixel = picture_.scanLine(p.y()) + qsizetype{p.x()} * 3;
    pixel[0] = static_cast<uchar>(~pixel[0]);
    pixel[1] = static_cast<uchar>(~pixel[1]);
    pixel[2] = static_cast<uchar>(~pixel[2]);
  }
}

void PreviewImage::paintEvent(QPaintEvent* /*event*/) {
  if (picture_.isNull()) {
    return;
  }
  QPainter painter(this);
  painter.drawImage(rect(), picture_);
}

void PreviewImage::mousePressEvent(QMouseEvent* event) {
  emit mouseDown(event->button(), event->modifiers(), event->buttons(),
                 event->position().toPoint());
}

void PreviewImage::mouseMoveEvent(QMouseEvent* event) {
  emit mouseMove(event->modifiers(), event->buttons(), event->position().toPoint());
}

void PreviewImage::mouseReleaseEvent(QMouseEvent* event) {
  emit mouseUp(event->button(), event->modifiers(), event->buttons(), event->position().toPoint());
}

}  // namespace vigilor

/*
 * Paints a black-bordered square filled with the set colour; it repaints only when the colour
 * really changes.
 */
#include "IndicatorSquare.h"

#include <QPainter>

namespace vigilor {

IndicatorSquare::IndicatorSquare(QWidget* parent) : QWidget(parent) {}

void IndicatorSquare::setBrushColour(const QColor& colour) {
  if (colour != colour_) {
    colour_ = colour;
    update();
  }
}

void IndicatorSquare::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.setPen(Qt::black);
  painter.setBrush(colour_);
  // One pixel less keeps the right and bottom border inside the widget.
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace vigilor

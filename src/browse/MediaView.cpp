/*
 * Paints by giving the player a painter and the whole widget rectangle on each paint event. Each
 * key press is emitted as its key code, then handed to QWidget's handler as usual.
 */
#include "MediaView.h"

#include "MediaPlayer.h"

#include <QKeyEvent>
#include <QPainter>

namespace vigilor {

MediaView::MediaView(const MediaPlayer& player, QWidget* parent)
    : QWidget(parent), player_(player) {
  // Every pixel is painted each time.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
}

void MediaView::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  player_.paintFrame(painter, rect());
}

void MediaView::keyPressEvent(QKeyEvent* event) {
  emit keyPressed(event->key());
  QWidget::keyPressEvent(event);
}

}  // namespace vigilor

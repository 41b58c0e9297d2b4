#pragma once

#include <QImage>
#include <QRect>
#include <QWidget>

namespace vigilor {

// The Motion page's picture control: shows its picture stretched to its own
// size and reports the mouse in its own pixels. Outlines are drawn into the
// picture itself, dotted and by inverting the pixels, so drawing the same
// outline twice restores the picture.
class PreviewImage : public QWidget {
  Q_OBJECT

 public:
  explicit PreviewImage(QWidget* parent = nullptr);

  const QImage& picture() const { return picture_; }
  void setPicture(const QImage& picture);

  // The closed outline (x1,y1)-(x2,y1)-(x2,y2)-(x1,y2)-(x1,y1); each corner is
  // touched once and parts outside the picture are left out.
  void drawOutline(int x1, int y1, int x2, int y2);

 signals:
  void mouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons,
                 QPoint position);
  void mouseMove(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons, QPoint position);
  void mouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons,
               QPoint position);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void invertLine(QPoint from, QPoint to, int& dash);

  QImage picture_;
};

}  // namespace vigilor

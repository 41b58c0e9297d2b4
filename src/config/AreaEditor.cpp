#include "AreaEditor.h"

namespace vigilor {

AreaEditor::AreaEditor(Settings& settings, PreviewImage& image, std::function<void()> refresh)
    : settings_(settings), image_(image), refresh_(std::move(refresh)) {}

void AreaEditor::setFrameRect(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  X1 = x1;
  Y1 = y1;
  X2 = x2;
  Y2 = y2;
}

void AreaEditor::DrawAreaFrame() { image_.drawOutline(X1, Y1, X2, Y2); }

void AreaEditor::showStoredArea() {
  setFrameRect(settings_.AreaX1, settings_.AreaY1, settings_.AreaX2, settings_.AreaY2);
  DrawAreaFrame();
  FrameDrawn = true;
}

void AreaEditor::Image1MouseDown(Qt::KeyboardModifiers modifiers, QPoint position) {
  const int x = position.x();
  const int y = position.y();
  if (modifiers.testFlag(Qt::ShiftModifier)) {
    // The two offsets have opposite senses; the move below undoes each.
    OverlayGrabX = settings_.OverlayX - x;
    OverlayGrabY = y - settings_.OverlayY;
    return;
  }
  if (FrameDrawn) {
    // Erases the outline of the stored area.
    setFrameRect(settings_.AreaX1, settings_.AreaY1, settings_.AreaX2, settings_.AreaY2);
    DrawAreaFrame();
  }
  setFrameRect(x, y, x, y);
  DrawAreaFrame();
  AreaDragging = true;
  FrameDrawn = true;
  settings_.AreaX1 = x;
  settings_.AreaY1 = y;
}

void AreaEditor::Image1MouseMove(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons,
                                 QPoint position) {
  if (modifiers.testFlag(Qt::ShiftModifier) && buttons.testFlag(Qt::LeftButton)) {
    settings_.OverlayX = position.x() + OverlayGrabX;
    settings_.OverlayY = position.y() - OverlayGrabY;
    refresh_();
    return;
  }
  if (AreaDragging) {
    DrawAreaFrame();
    X2 = position.x();
    Y2 = position.y();
    DrawAreaFrame();
  }
}

void AreaEditor::Image1MouseUp(Qt::KeyboardModifiers modifiers, QPoint position) {
  if (modifiers.testFlag(Qt::ShiftModifier)) {
    return;  // a rectangle being marked stays in progress
  }
  AreaDragging = false;
  settings_.AreaX2 = position.x();
  settings_.AreaY2 = position.y();
  X2 = position.x();
  Y2 = position.y();
}

}  // namespace vigilor

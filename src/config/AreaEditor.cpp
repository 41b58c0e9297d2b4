/*
 * Turns mouse events on the preview into the stored detection area and the overlay position.
 * Drawing the outline twice erases it, so every change first redraws the outline where it is now
 * and then draws it where it goes. `outlineDrawn_` records whether the stored area's outline is on
 * screen. `marking_` covers the span from a press to its release, during which moves drag the
 * rectangle's corner. Shift-drags change only the overlay's position and redraw the preview.
 */
#include "AreaEditor.h"

namespace vigilor {

AreaEditor::AreaEditor(Settings& settings, PreviewImage& image, std::function<void()> refresh)
    : settings_(settings), image_(image), refresh_(std::move(refresh)) {}

void AreaEditor::setOutline(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  outline_.setCoords(x1, y1, x2, y2);
}

void AreaEditor::toggleOutline() {
  image_.drawOutline(outline_.left(), outline_.top(), outline_.right(), outline_.bottom());
}

void AreaEditor::showStoredArea() {
  setOutline(settings_.AreaX1, settings_.AreaY1, settings_.AreaX2, settings_.AreaY2);
  toggleOutline();
  outlineDrawn_ = true;
}

void AreaEditor::onMousePress(Qt::KeyboardModifiers modifiers, QPoint position) {
  const int x = position.x();
  const int y = position.y();
  if (modifiers.testFlag(Qt::ShiftModifier)) {
    // The two offsets have opposite senses; the move below undoes each.
    overlayGrab_ = QPoint(settings_.OverlayX - x, y - settings_.OverlayY);
    return;
  }
  if (outlineDrawn_) {
    // Erases the outline of the stored area.
    setOutline(settings_.AreaX1, settings_.AreaY1, settings_.AreaX2, settings_.AreaY2);
    toggleOutline();
  }
  // The new rectangle starts as a single point at the press and is drawn at once, so the first
  // move has something to erase.
  setOutline(x, y, x, y);
  toggleOutline();
  marking_ = true;
  outlineDrawn_ = true;
  settings_.AreaX1 = x;
  settings_.AreaY1 = y;
}

void AreaEditor::onMouseMove(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons,
                             QPoint position) {
  if (modifiers.testFlag(Qt::ShiftModifier) && buttons.testFlag(Qt::LeftButton)) {
    // Suppose OverlayX is 50 and the press was at x 20, so the grab is 30. A move to x 25 then
    // gives 55. With OverlayY 40 and a press at y 10, the grab is -30, and a move to y 15 gives
    // 45.
    settings_.OverlayX = position.x() + overlayGrab_.x();
    settings_.OverlayY = position.y() - overlayGrab_.y();
    refresh_();
    return;
  }
  if (marking_) {
    // The corner from the press stays fixed; only the bottom-right follows the cursor.
    toggleOutline();
    outline_.setBottomRight(position);
    toggleOutline();
  }
}

void AreaEditor::onMouseRelease(Qt::KeyboardModifiers modifiers, QPoint position) {
  if (modifiers.testFlag(Qt::ShiftModifier)) {
    return;  // a rectangle being marked stays in progress
  }
  // The corner is stored unsorted, so the second corner may lie above or left of the first.
  marking_ = false;
  settings_.AreaX2 = position.x();
  settings_.AreaY2 = position.y();
  outline_.setBottomRight(position);
}

}  // namespace vigilor

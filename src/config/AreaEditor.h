#pragma once

#include "PreviewImage.h"
#include "Settings.h"

#include <cstdint>
#include <functional>

namespace vigilor {

// The Motion page's mouse editing: marking the detection rectangle and,
// with Shift, dragging the overlay's position. Coordinates are the picture
// control's pixels, stored as they come: the comparison clips the
// rectangle to the frame.
class AreaEditor {
 public:
  // `refresh` redraws the preview from a new frame, with the overlay and
  // the stored area's outline.
  AreaEditor(Settings& settings, PreviewImage& image, std::function<void()> refresh);

  void onMousePress(Qt::KeyboardModifiers modifiers, QPoint position);
  void onMouseMove(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons, QPoint position);
  void onMouseRelease(Qt::KeyboardModifiers modifiers, QPoint position);

  // Draws the outline; a second call erases it.
  void toggleOutline();
  // Outlines the stored area, as the preview refresh does.
  void showStoredArea();

  bool isMarking() const { return marking_; }

 private:
  void setOutline(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);

  Settings& settings_;
  PreviewImage& image_;
  std::function<void()> refresh_;
  // The outline on the picture, its corners as marked (not sorted).
  QRect outline_{QPoint(0, 0), QPoint(0, 0)};
  bool outlineDrawn_ = false;
  bool marking_ = false;
  // Where the overlay was grabbed, relative to its anchor.
  QPoint overlayGrab_;
};

}  // namespace vigilor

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
  // `refresh` rebuilds the preview (the dialog's showing steps).
  AreaEditor(Settings& settings, PreviewImage& image, std::function<void()> refresh);

  void Image1MouseDown(Qt::KeyboardModifiers modifiers, QPoint position);
  void Image1MouseMove(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons, QPoint position);
  void Image1MouseUp(Qt::KeyboardModifiers modifiers, QPoint position);

  // Draws the outline of FrameRect; a second call erases it.
  void DrawAreaFrame();
  // Outlines the stored area, as the preview refresh does.
  void showStoredArea();

  QRect frameRect() const { return QRect(QPoint(X1, Y1), QPoint(X2, Y2)); }
  bool frameDrawn() const { return FrameDrawn; }
  bool areaDragging() const { return AreaDragging; }

 private:
  void setFrameRect(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);

  Settings& settings_;
  PreviewImage& image_;
  std::function<void()> refresh_;
  // FrameRect, the outline on the picture.
  std::int32_t X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  bool FrameDrawn = false;
  bool AreaDragging = false;
  std::int32_t OverlayGrabX = 0;
  std::int32_t OverlayGrabY = 0;
};

}  // namespace vigilor

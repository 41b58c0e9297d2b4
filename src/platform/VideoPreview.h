#pragma once

#include <QWidget>

#include <memory>

namespace vigilor {

namespace gst {
class FrameSlot;
}

// The live picture: the capture graph's latest frame painted straight from
// its buffer, stretched to the widget or letterboxed on black. Black while
// the graph holds no frame.
class VideoPreview : public QWidget {
 public:
  VideoPreview(std::shared_ptr<const gst::FrameSlot> frames, QWidget* parent);

  void setKeepAspect(bool keep);
  bool keepAspect() const { return keepAspect_; }

  QSize sizeHint() const override { return {320, 240}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::shared_ptr<const gst::FrameSlot> frames_;
  bool keepAspect_ = false;
};

}  // namespace vigilor

#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>

class QPainter;

namespace vigilor {

namespace gst {
class FrameConverter;
class FrameSlot;
}  // namespace gst

// The live picture: the capture graph's latest frame, stretched to the
// widget or letterboxed on black. Each frame is turned into a picture of the
// size it is shown at (scaled before colour conversion, or decoded at a
// reduced scale), so painting needs no conversion. Black while the graph
// holds no frame, with the placeholder text on it. Work happens only in
// paint events, so a hidden or minimised preview costs nothing.
class VideoPreview : public QWidget {
 public:
  VideoPreview(std::shared_ptr<const gst::FrameSlot> frames, QWidget* parent);
  ~VideoPreview() override;
  VideoPreview(const VideoPreview&) = delete;
  VideoPreview& operator=(const VideoPreview&) = delete;

  void setKeepAspect(bool keep);
  bool keepAspect() const { return keepAspect_; }
  void setPlaceholder(const QString& text);
  const QString& placeholder() const { return placeholder_; }

  // Whether a new frame is worth a repaint: the widget is on screen.
  bool isShowing() const;

  QSize sizeHint() const override { return {320, 240}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QRect pictureArea(QSize frameSize) const;
  void paintEmpty(QPainter& painter);

  std::shared_ptr<const gst::FrameSlot> frames_;
  std::unique_ptr<gst::FrameConverter> converter_;
  bool keepAspect_ = false;
  QString placeholder_;
  // The last good picture, for the frame numbered `pictureSequence_` at
  // `pictureTarget_`; a corrupt frame leaves it on screen.
  QImage picture_;
  QSize pictureFrameSize_;
  QSize pictureTarget_;
  std::uint64_t pictureSequence_ = 0;
};

}  // namespace vigilor

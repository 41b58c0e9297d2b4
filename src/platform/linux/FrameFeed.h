#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <memory>

namespace vigilor {

namespace gst {
struct FrameFeedLink;
}

// A capture device whose pictures are handed over one at a time by the
// program instead of coming from a camera. Listed as an extra device, it
// lets checks decide every pixel the capture graph delivers.
class FrameFeed {
 public:
  FrameFeed();
  ~FrameFeed();
  FrameFeed(const FrameFeed&) = delete;
  FrameFeed& operator=(const FrameFeed&) = delete;

  // Sends `frame` (any format, converted to BGR) as the device's next
  // picture. False while no open graph reads from the feed.
  bool push(const QImage& frame);
  // Sends `jpeg` unchanged as the next picture of a Motion-JPEG camera:
  // whole, cut short or corrupt, as a camera may send it. False while no
  // open graph reads from the feed.
  bool pushJpeg(const QByteArray& jpeg);
  // Makes the open graph fail as an unplugged camera does, with `reason` as
  // the error text. False while no open graph reads from the feed.
  bool fail(const QString& reason);

 private:
  friend struct gst::FrameFeedLink;
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace vigilor

#pragma once

#include "DeliveredFrame.h"

#include <QDateTime>

#include <cstddef>
#include <deque>
#include <memory>
#include <vector>

namespace vigilor {

// A camera frame kept from before the motion, with the time it was taken,
// which its overlay shows.
struct KeptFrame {
  std::shared_ptr<const DeliveredFrame> frame;
  QDateTime taken;
};

// The last few seconds of frames while motion video waits for motion, so a
// recording can begin before the motion did. Holds at most `frameLimit`
// frames and `memoryCap` bytes; the oldest frame makes room for a new one.
class PreMotionBuffer {
 public:
  static constexpr std::size_t kDefaultMemoryCap = std::size_t{64} << 20;

  explicit PreMotionBuffer(std::size_t memoryCap = kDefaultMemoryCap);

  // How many frames to keep; 0 keeps none. Drops what no longer fits.
  void setFrameLimit(std::size_t frames);
  std::size_t frameLimit() const { return frameLimit_; }

  enum class Kept { kKept, kCapped };
  // Appends a frame. kCapped means the memory cap, not the frame limit,
  // pushed out an older frame.
  Kept keep(KeptFrame frame);
  // Every kept frame, oldest first; the buffer is empty afterwards.
  std::vector<KeptFrame> takeAll();
  void clear();

  std::size_t size() const { return frames_.size(); }
  std::size_t bytes() const { return bytes_; }

 private:
  void dropOldest();

  std::size_t memoryCap_;
  std::size_t frameLimit_ = 0;
  std::size_t bytes_ = 0;
  std::deque<KeptFrame> frames_;
};

}  // namespace vigilor

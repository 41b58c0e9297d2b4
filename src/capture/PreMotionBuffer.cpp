/*
 * Holds the latest frames seen before motion, oldest first, bounded both by a frame count and by a
 * byte total. bytes_ tracks the byteSize() sum of the frames held. keep() appends, dropping the
 * oldest frames to fit. takeAll() hands every frame over and empties the buffer.
 */
#include "PreMotionBuffer.h"

#include <utility>

namespace vigilor {

PreMotionBuffer::PreMotionBuffer(std::size_t memoryCap) : memoryCap_(memoryCap) {}

void PreMotionBuffer::setFrameLimit(std::size_t frames) {
  frameLimit_ = frames;
  while (frames_.size() > frameLimit_) {
    dropOldest();
  }
}

PreMotionBuffer::Kept PreMotionBuffer::keep(KeptFrame frame) {
  // With a limit of 0, or with no frame, nothing is stored, yet the result still says kept.
  if (frameLimit_ == 0 || !frame.frame) {
    return Kept::kKept;
  }
  if (frames_.size() == frameLimit_) {
    dropOldest();
  }
  const std::size_t size = frame.frame->byteSize();
  Kept kept = Kept::kKept;
  // With a 10 MB cap and two 4 MB frames held, a third 4 MB frame drops the oldest (8 + 4 > 10)
  // and reports kCapped.
  while (!frames_.empty() && bytes_ + size > memoryCap_) {
    dropOldest();
    kept = Kept::kCapped;
  }
  // Such a frame first empties the buffer in the loop above.
  if (size > memoryCap_) {
    return Kept::kCapped;  // a frame larger than the whole cap is not kept at all
  }
  bytes_ += size;
  frames_.push_back(std::move(frame));
  return kept;
}

std::vector<KeptFrame> PreMotionBuffer::takeAll() {
  std::vector<KeptFrame> frames(std::make_move_iterator(frames_.begin()),
                                std::make_move_iterator(frames_.end()));
  clear();
  return frames;
}

void PreMotionBuffer::clear() {
  frames_.clear();
  bytes_ = 0;
}

void PreMotionBuffer::dropOldest() {
  bytes_ -= frames_.front().frame->byteSize();
  frames_.pop_front();
}

}  // namespace vigilor

/*
 * A mutex-guarded slot for one frame. store swaps the new sample in and counts it, latest hands
 * out an extra reference, and setAccepting switches intake and gives up the held frame.
 */
#include "GstFrameSlot.h"

#include <utility>

namespace vigilor::gst {

bool FrameSlot::store(SamplePtr sample) {
  SamplePtr previous;  // released after the lock, it may free a buffer
  std::lock_guard lock(mutex_);
  if (!accepting_) {
    return false;
  }
  previous = std::exchange(latest_, std::move(sample));
  ++frameCount_;
  ++sequence_;
  return true;
}

SamplePtr FrameSlot::latest(std::uint64_t* sequence) const {
  std::lock_guard lock(mutex_);
  if (sequence) {
    *sequence = sequence_;
  }
  return latest_ ? refSample(latest_.get()) : SamplePtr();
}

SamplePtr FrameSlot::setAccepting(bool accepting) {
  std::lock_guard lock(mutex_);
  accepting_ = accepting;
  if (accepting) {
    frameCount_ = 0;
  }
  // Start and stop bump the number too, so a reader holding an older one refetches and finds the
  // slot emptied.
  ++sequence_;
  return std::move(latest_);
}

std::uint64_t FrameSlot::frameCount() const {
  std::lock_guard lock(mutex_);
  return frameCount_;
}

}  // namespace vigilor::gst

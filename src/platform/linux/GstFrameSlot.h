#pragma once

#include "GstHandles.h"

#include <cstdint>
#include <mutex>

namespace vigilor::gst {

// The latest frame of the running capture graph, as the device delivered it.
// The streaming thread only swaps a reference in; the UI thread takes its
// own reference and reads the pixels outside the lock, so neither side ever
// waits on a copy.
class FrameSlot {
 public:
  // Streaming thread. Keeps `sample` while the slot accepts frames and
  // returns whether it was kept.
  bool store(SamplePtr sample);
  // A new reference to the latest frame, or null before the first one.
  // `sequence` receives a number that changes with every frame kept.
  SamplePtr latest(std::uint64_t* sequence = nullptr) const;
  // Starts (true) or stops (false) keeping frames; stopping empties the slot
  // and hands back the frame it held.
  SamplePtr setAccepting(bool accepting);
  // Frames kept since the slot last started accepting.
  std::uint64_t frameCount() const;

 private:
  mutable std::mutex mutex_;
  SamplePtr latest_;
  bool accepting_ = false;
  std::uint64_t frameCount_ = 0;
  std::uint64_t sequence_ = 0;  // never restarts, so a cached picture is never taken for a new one
};

}  // namespace vigilor::gst

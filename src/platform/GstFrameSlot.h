#pragma once

#include "GstHandles.h"

#include <gst/video/video.h>

#include <QImage>

#include <cstdint>
#include <mutex>

namespace vigilor::gst {

// The latest frame of the running capture graph. The streaming thread only
// swaps a reference in; the UI thread takes its own reference and reads the
// pixels outside the lock, so neither side ever waits on a copy.
class FrameSlot {
 public:
  // Streaming thread. Keeps `sample` while the slot accepts frames and
  // returns whether it was kept.
  bool store(SamplePtr sample);
  // A new reference to the latest frame, or null before the first one.
  SamplePtr latest() const;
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
};

// A sample's pixels mapped for reading, seen as a BGR888 image without a copy.
// The image is valid while this object lives.
class MappedFrame {
 public:
  explicit MappedFrame(GstSample* sample);
  ~MappedFrame();
  MappedFrame(const MappedFrame&) = delete;
  MappedFrame& operator=(const MappedFrame&) = delete;

  // Null when the sample holds no readable BGR frame.
  const QImage& image() const { return image_; }

 private:
  GstVideoFrame frame_{};
  bool mapped_ = false;
  QImage image_;
};

// Copies `sample` into `bitmap` as Format_BGR888 of the frame's size, reusing
// the bitmap's memory when it already has that size. False when the sample
// cannot be read.
bool copyFrame(GstSample* sample, QImage& bitmap);

}  // namespace vigilor::gst

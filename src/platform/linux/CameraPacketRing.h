#pragma once

#include "GstHandles.h"

#include <cstddef>
#include <deque>
#include <vector>

namespace vigilor::gst {

// A camera's newest compressed packets, kept in whole groups that each begin
// with a key frame, so what is kept can always be played from its start.
// Holds the group that was running `keep` before the newest packet and every
// group after it, within `memoryCap` bytes; the oldest group makes room.
// Packets before the first key frame are not kept.
class CameraPacketRing {
 public:
  static constexpr std::size_t kDefaultMemoryCap = std::size_t{64} << 20;

  explicit CameraPacketRing(std::size_t memoryCap = kDefaultMemoryCap) : memoryCap_(memoryCap) {}

  void setKeepTime(GstClockTime keep) { keep_ = keep; }

  enum class Added { kKept, kSkipped, kCapped };
  // Keeps a reference to `packet`. kCapped: the memory cap pushed out a group
  // the time would have kept.
  Added add(GstBuffer* packet);
  // Every kept packet, oldest first; they stay kept.
  std::vector<GstBuffer*> packets() const;
  void clear();

  std::size_t bytes() const { return bytes_; }
  // From the oldest kept key frame to the newest packet.
  GstClockTime span() const;
  bool empty() const { return groups_.empty(); }

 private:
  struct Group {
    GstClockTime start = 0;
    std::size_t bytes = 0;
    std::vector<BufferPtr> packets;
  };
  void dropOldest();

  std::size_t memoryCap_;
  GstClockTime keep_ = 0;
  GstClockTime newest_ = 0;
  std::size_t bytes_ = 0;
  std::deque<Group> groups_;
};

// A packet's time: its presentation time, or its decoding time without one.
GstClockTime packetTime(GstBuffer* packet);
// Whether a decoder can begin at `packet`.
bool isKeyFrame(GstBuffer* packet);

}  // namespace vigilor::gst

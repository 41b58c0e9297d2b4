/*
 * Buffers a camera's compressed packets in groups, each opened by a timed key frame. add() starts
 * a group at such a frame and appends other packets to the newest group. It then drops the oldest
 * groups, first by age against the newest timed packet and then by the byte cap, and never drops
 * the last group.
 */
#include "CameraPacketRing.h"

namespace vigilor::gst {

GstClockTime packetTime(GstBuffer* packet) {
  return GST_BUFFER_PTS_IS_VALID(packet) ? GST_BUFFER_PTS(packet) : GST_BUFFER_DTS(packet);
}

bool isKeyFrame(GstBuffer* packet) {
  return !GST_BUFFER_FLAG_IS_SET(packet, GST_BUFFER_FLAG_DELTA_UNIT);
}

CameraPacketRing::Added CameraPacketRing::add(GstBuffer* packet) {
  const GstClockTime time = packetTime(packet);
  // A key frame without a valid time starts no group; it joins the newest one like any other
  // packet.
  if (isKeyFrame(packet) && GST_CLOCK_TIME_IS_VALID(time)) {
    groups_.push_back({time, 0, {}});
  } else if (groups_.empty()) {
    return Added::kSkipped;  // nothing to decode it from
  }
  Group& newest = groups_.back();
  const std::size_t size = gst_buffer_get_size(packet);
  newest.packets.emplace_back(gst_buffer_ref(packet));
  newest.bytes += size;
  bytes_ += size;
  // The group running at `now - keep` is the oldest one needed.
  if (GST_CLOCK_TIME_IS_VALID(time)) {
    newest_ = time;
    // Example: keep 10 s, groups start at 0, 8 and 15 s, packet at 19 s. 8+10 ≤ 19 drops the 0 s
    // group, then 15+10 > 19 stops, so the 8 s group, still running at 9 s, stays.
    while (groups_.size() >= 2 && groups_[1].start + keep_ <= time) {
      dropOldest();
    }
  }
  bool capped = false;
  // Only older groups make room, so one large newest group can leave bytes_ above the cap.
  while (bytes_ > memoryCap_ && groups_.size() >= 2) {
    dropOldest();
    capped = true;
  }
  return capped ? Added::kCapped : Added::kKept;
}

void CameraPacketRing::dropOldest() {
  bytes_ -= groups_.front().bytes;
  groups_.pop_front();
}

std::vector<GstBuffer*> CameraPacketRing::packets() const {
  std::vector<GstBuffer*> all;
  for (const Group& group : groups_) {
    for (const BufferPtr& packet : group.packets) {
      all.push_back(packet.get());
    }
  }
  return all;
}

GstClockTime CameraPacketRing::span() const {
  return groups_.empty() || newest_ < groups_.front().start ? 0 : newest_ - groups_.front().start;
}

void CameraPacketRing::clear() {
  groups_.clear();
  bytes_ = 0;
}

}  // namespace vigilor::gst

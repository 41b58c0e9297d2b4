#pragma once

#include <gst/gst.h>

#include <cstdint>

namespace vigilor::gst {

// Times a camera's RTP packets by the camera's own clock, their RTP
// timestamps, instead of by their arrival: the jitter buffer's times follow
// the network, so a burst of pictures gets times milliseconds apart. The
// first packet keeps the time it came with and each later one lies its RTP
// distance from it. A jump of more than a few seconds either way (a camera
// that restarted its stream) goes on from the last time by the time that
// passed on arrival, so the times never go back by more than a reordering.
class RtpCameraClock {
 public:
  static constexpr GstClockTime kMaxStep = 3 * GST_SECOND;

  // The RTP clock's ticks a second (from the caps' "clock-rate"); 0 when
  // the stream is not RTP, which leaves every time as it came.
  void setClockRate(std::uint32_t rate);
  std::uint32_t clockRate() const { return clockRate_; }

  // The time of a packet stamped `rtpTime` that came with `arrival`
  // (GST_CLOCK_TIME_NONE when it came with none).
  GstClockTime timeOf(std::uint32_t rtpTime, GstClockTime arrival);

  // Restamps every RTP packet that `pad` carries from now on; the pad owns
  // the clock it makes for this.
  static void attachTo(GstPad* pad);

 private:
  static GstPadProbeReturn onData(GstPad* pad, GstPadProbeInfo* info, gpointer self);
  void takeRateFrom(GstCaps* caps);
  GstBuffer* restamp(GstBuffer* packet);
  GstClockTimeDiff ticksToTime(std::int64_t ticks) const;

  std::uint32_t clockRate_ = 0;
  bool rateKnown_ = false;
  bool started_ = false;
  bool rebase_ = false;  // the next packet goes on from the last time
  std::uint32_t lastRtp_ = 0;
  std::int64_t ticks_ = 0;  // RTP ticks from the base
  GstClockTime base_ = 0;
  GstClockTime last_ = 0;
  GstClockTime lastStep_ = GST_SECOND / 25;
  GstClockTime lastArrival_ = GST_CLOCK_TIME_NONE;
};

}  // namespace vigilor::gst

/*
 * Re-stamps RTP packets passing a GStreamer pad with presentation times derived from their RTP
 * timestamps, so pictures follow the camera's clock rather than their arrival. attachTo adds a
 * probe that owns a new RtpCameraClock. onData learns the clock rate from caps events or the pad's
 * current caps. restamp reads each packet's timestamp and hands it to timeOf, which anchors the
 * first packet at its arrival, adds elapsed ticks after that, and starts a new base when the rate
 * changes or a step exceeds kMaxStep.
 */
#include "RtpCameraClock.h"

#include "GstHandles.h"

#include <algorithm>
#include <cstdlib>

namespace vigilor::gst {

namespace {

constexpr gsize kRtpHeaderBytes = 12;
constexpr guint8 kRtpVersion = 2;

}  // namespace

void RtpCameraClock::setClockRate(std::uint32_t rate) {
  // Set even for rate 0, so onData stops querying the pad's caps for every buffer.
  rateKnown_ = true;
  if (rate == clockRate_) {
    return;
  }
  // Ticks of the old rate mean nothing in the new one: the next packet goes
  // on from the last time.
  if (started_ && clockRate_ != 0) {
    rebase_ = true;
  }
  clockRate_ = rate;
}

GstClockTimeDiff RtpCameraClock::ticksToTime(std::int64_t ticks) const {
  // The magnitude is scaled because the helper is unsigned: 3000 ticks at 90000 Hz give 33333333
  // ns, rounded down. Callers ensure the rate is not 0.
  const auto magnitude = static_cast<GstClockTimeDiff>(gst_util_uint64_scale_int(
      static_cast<guint64>(ticks < 0 ? -ticks : ticks), GST_SECOND, static_cast<gint>(clockRate_)));
  return ticks < 0 ? -magnitude : magnitude;
}

GstClockTime RtpCameraClock::timeOf(std::uint32_t rtpTime, GstClockTime arrival) {
  if (clockRate_ == 0) {
    return arrival;
  }
  if (!started_) {
    started_ = true;
    // An invalid arrival time starts the timeline at 0.
    base_ = GST_CLOCK_TIME_IS_VALID(arrival) ? arrival : 0;
    ticks_ = 0;
  } else {
    // The signed distance from the last packet, across the 32-bit wrap.
    const auto step = static_cast<std::int32_t>(rtpTime - lastRtp_);
    const GstClockTimeDiff stepTime = ticksToTime(step);
    if (rebase_ || std::abs(stepTime) > static_cast<GstClockTimeDiff>(kMaxStep)) {
      // The time that passed as the packets came, at least one picture.
      GstClockTime passed = lastStep_;
      if (GST_CLOCK_TIME_IS_VALID(arrival) && GST_CLOCK_TIME_IS_VALID(lastArrival_) &&
          arrival > lastArrival_) {
        passed = std::max(passed, arrival - lastArrival_);
      }
      // Ticks count afresh from this packet, which sits on the new base.
      base_ = last_ + passed;
      ticks_ = 0;
      rebase_ = false;
    } else {
      ticks_ += step;
      // Only forward steps count as the picture length; a late, reordered packet does not shrink
      // it.
      if (step > 0) {
        lastStep_ = static_cast<GstClockTime>(stepTime);
      }
    }
  }
  lastRtp_ = rtpTime;
  if (GST_CLOCK_TIME_IS_VALID(arrival)) {
    lastArrival_ = arrival;
  }
  last_ = static_cast<GstClockTime>(
      std::max<GstClockTimeDiff>(0, static_cast<GstClockTimeDiff>(base_) + ticksToTime(ticks_)));
  return last_;
}

GstBuffer* RtpCameraClock::restamp(GstBuffer* packet) {
  guint8 header[kRtpHeaderBytes];
  // Needs the 12-byte header and version bits equal to 2.
  if (gst_buffer_extract(packet, 0, header, kRtpHeaderBytes) != kRtpHeaderBytes ||
      (header[0] >> 6) != kRtpVersion) {
    return packet;  // not RTP: left as it came
  }
  // The RTP timestamp is header bytes 4 to 7, big-endian.
  const std::uint32_t rtpTime = (std::uint32_t{header[4]} << 24) |
                                (std::uint32_t{header[5]} << 16) | (std::uint32_t{header[6]} << 8) |
                                std::uint32_t{header[7]};
  const GstClockTime time = timeOf(rtpTime, GST_BUFFER_PTS(packet));
  // The buffer is made writable only when its time actually changes.
  if (GST_BUFFER_PTS(packet) != time) {
    packet = gst_buffer_make_writable(packet);  // shares the bytes
    GST_BUFFER_PTS(packet) = time;
  }
  return packet;
}

// Streaming thread.
GstPadProbeReturn RtpCameraClock::onData(GstPad* pad, GstPadProbeInfo* info, gpointer self) {
  auto* clock = static_cast<RtpCameraClock*>(self);
  // Caps events only update the rate; events carry no RTP timestamp to rewrite.
  if ((GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM) != 0) {
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    if (GST_EVENT_TYPE(event) == GST_EVENT_CAPS) {
      GstCaps* caps = nullptr;
      gst_event_parse_caps(event, &caps);
      clock->takeRateFrom(caps);
    }
    return GST_PAD_PROBE_OK;
  }
  // Buffers that arrive before any caps event use the pad's current caps.
  if (!clock->rateKnown_) {
    const CapsPtr caps(gst_pad_get_current_caps(pad));
    clock->takeRateFrom(caps.get());
  }
  // Without an RTP clock rate, data passes unchanged.
  if (clock->clockRate_ == 0) {
    return GST_PAD_PROBE_OK;
  }
  if ((GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER) != 0) {
    GST_PAD_PROBE_INFO_DATA(info) = clock->restamp(GST_PAD_PROBE_INFO_BUFFER(info));
  } else if ((GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER_LIST) != 0) {
    // The list must be writable before its buffers are replaced, and may then be a new list, hence
    // it is stored back.
    GstBufferList* list = gst_buffer_list_make_writable(GST_PAD_PROBE_INFO_BUFFER_LIST(info));
    gst_buffer_list_foreach(
        list,
        [](GstBuffer** packet, guint /*unused*/, gpointer data) -> gboolean {
          *packet = static_cast<RtpCameraClock*>(data)->restamp(*packet);
          return TRUE;
        },
        clock);
    GST_PAD_PROBE_INFO_DATA(info) = list;
  }
  return GST_PAD_PROBE_OK;
}

void RtpCameraClock::takeRateFrom(GstCaps* caps) {
  gint rate = 0;
  if (caps && !gst_caps_is_empty(caps)) {
    const GstStructure* structure = gst_caps_get_structure(caps, 0);
    if (!gst_structure_has_name(structure, "application/x-rtp") ||
        !gst_structure_get_int(structure, "clock-rate", &rate) || rate < 0) {
      rate = 0;
    }
  } else if (!caps) {
    return;  // not known yet
  }
  setClockRate(static_cast<std::uint32_t>(rate));
}

void RtpCameraClock::attachTo(GstPad* pad) {
  // Each probe owns its own clock, deleted by the destroy callback when the probe is removed.
  gst_pad_add_probe(
      pad,
      static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST |
                                   GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
      &RtpCameraClock::onData, new RtpCameraClock,
      [](gpointer clock) { delete static_cast<RtpCameraClock*>(clock); });
}

}  // namespace vigilor::gst

#pragma once

#include <gst/gst.h>

namespace vigilor::gst {

// The end of every capture graph: decodebin, told to stop at raw video or
// still-compressed JPEG, and an appsink that keeps only the newest frame
// and never holds the stream back. Both are added to `bin`; decodebin is
// linked on to the sink once it knows the stream. `sink` is null when
// GStreamer lacks either element, and nothing was added.
struct NewestFrameBranch {
  GstElement* decode = nullptr;
  GstElement* sink = nullptr;
};

NewestFrameBranch addNewestFrameBranch(GstBin* bin);

}  // namespace vigilor::gst

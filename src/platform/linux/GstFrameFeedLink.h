#pragma once

#include "FrameFeed.h"
#include "GstHandles.h"

namespace vigilor::gst {

// How the capture graph plugs a FrameFeed in: the feed pushes into the
// source element made here until the graph detaches it.
struct FrameFeedLink {
  // A live appsrc that reads from `feed`; it replaces any earlier one.
  static ElementPtr createSource(FrameFeed& feed);
  static void detach(FrameFeed& feed);
};

}  // namespace vigilor::gst

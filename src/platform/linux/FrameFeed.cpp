/*
 * Hands program-made pictures to a GStreamer appsrc that a capture graph reads from. The link side
 * creates the appsrc and records it in the shared state, and detach() drops it. push() converts a
 * frame to BGR and copies it row by row into a buffer, announcing new caps whenever they change.
 * pushJpeg() announces bare JPEG caps and pushes the bytes unchanged, and fail() posts an error
 * from the appsrc. One mutex guards the appsrc and the caps record, so a push that races detach()
 * sees either an attached source or none.
 */
#include "FrameFeed.h"

#include "GstFrameFeedLink.h"

#include <gst/app/gstappsrc.h>
#include <gst/video/video.h>

#include <cstring>
#include <mutex>

namespace vigilor {

struct FrameFeed::State {
  std::mutex mutex;
  gst::ElementPtr appsrc;  // set while a graph reads from the feed
  QSize capsSize;          // frame size the appsrc caps announce for raw frames
  bool jpegCaps = false;   // the appsrc caps announce JPEG pictures
};

FrameFeed::FrameFeed() : state_(std::make_unique<State>()) {}
FrameFeed::~FrameFeed() = default;

bool FrameFeed::push(const QImage& frame) {
  const QImage bgr = frame.convertToFormat(QImage::Format_BGR888);
  if (bgr.isNull()) {
    return false;
  }
  std::lock_guard lock(state_->mutex);
  if (!state_->appsrc) {
    return false;
  }
  auto* appsrc = GST_APP_SRC(state_->appsrc.get());

  // Caps are set again only on a change. For example, a 640x480 frame after JPEG or after 320x240
  // announces new BGR caps, while a run of same-size frames keeps them.
  if (state_->jpegCaps || state_->capsSize != bgr.size()) {
    gst::CapsPtr caps(gst_caps_new_simple(
        "video/x-raw", "format", G_TYPE_STRING, "BGR", "width", G_TYPE_INT, bgr.width(), "height",
        G_TYPE_INT, bgr.height(), "framerate", GST_TYPE_FRACTION, 0, 1, nullptr));
    gst_app_src_set_caps(appsrc, caps.get());
    state_->capsSize = bgr.size();
    state_->jpegCaps = false;
  }

  GstVideoInfo info;
  gst_video_info_set_format(&info, GST_VIDEO_FORMAT_BGR, static_cast<guint>(bgr.width()),
                            static_cast<guint>(bgr.height()));
  GstBuffer* buffer = gst_buffer_new_allocate(nullptr, info.size, nullptr);
  GstMapInfo map;
  if (!gst_buffer_map(buffer, &map, GST_MAP_WRITE)) {
    gst_buffer_unref(buffer);
    return false;
  }
  // Rows are copied one at a time because each row is padded to its stride. A 3-pixel-wide frame
  // has 9 bytes per row but a stride of 12, and the memset zeroes that padding.
  const auto rowBytes = static_cast<std::size_t>(bgr.width()) * 3;
  const auto strideBytes = static_cast<std::size_t>(GST_VIDEO_INFO_PLANE_STRIDE(&info, 0));
  std::memset(map.data, 0, map.size);
  for (int y = 0; y < bgr.height(); ++y) {
    std::memcpy(map.data + static_cast<std::size_t>(y) * strideBytes, bgr.constScanLine(y),
                rowBytes);
  }
  gst_buffer_unmap(buffer, &map);
  return gst_app_src_push_buffer(appsrc, buffer) == GST_FLOW_OK;  // takes the buffer
}

bool FrameFeed::pushJpeg(const QByteArray& jpeg) {
  std::lock_guard lock(state_->mutex);
  if (!state_->appsrc) {
    return false;
  }
  auto* appsrc = GST_APP_SRC(state_->appsrc.get());
  if (!state_->jpegCaps) {
    // Like a stream over the network: the caps do not tell the size.
    gst::CapsPtr caps(gst_caps_new_empty_simple("image/jpeg"));
    gst_app_src_set_caps(appsrc, caps.get());
    state_->jpegCaps = true;
    state_->capsSize = QSize();
  }
  // An empty picture still goes out, as an empty buffer, so the graph sees a zero-byte frame.
  GstBuffer* buffer =
      jpeg.isEmpty() ? gst_buffer_new()
                     : gst_buffer_new_memdup(jpeg.constData(), static_cast<gsize>(jpeg.size()));
  return gst_app_src_push_buffer(appsrc, buffer) == GST_FLOW_OK;  // takes the buffer
}

bool FrameFeed::fail(const QString& reason) {
  std::lock_guard lock(state_->mutex);
  if (!state_->appsrc) {
    return false;
  }
  GstElement* appsrc = state_->appsrc.get();
  gst::ErrorPtr error(g_error_new_literal(GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_READ,
                                          reason.toUtf8().constData()));
  // The graph's owner gets this as a read error from the source element.
  gst_element_post_message(appsrc, gst_message_new_error(GST_OBJECT(appsrc), error.get(), nullptr));
  return true;
}

namespace gst {

ElementPtr FrameFeedLink::createSource(FrameFeed& feed) {
  GstElement* made = gst_element_factory_make("appsrc", "feed");
  if (!made) {
    return {};
  }
  // Sinking the floating reference makes this pointer the owner, and refElement gives the state a
  // reference of its own.
  ElementPtr appsrc(static_cast<GstElement*>(gst_object_ref_sink(made)));
  // A live source with no fixed rate: each pushed picture is one frame,
  // stamped when it arrives.
  g_object_set(appsrc.get(), "is-live", TRUE, "do-timestamp", TRUE, "format", GST_FORMAT_TIME,
               nullptr);
  // A new appsrc has no caps yet, so the record is reset and the first push announces them.
  std::lock_guard lock(feed.state_->mutex);
  feed.state_->appsrc = refElement(appsrc.get());
  feed.state_->capsSize = QSize();
  feed.state_->jpegCaps = false;
  return appsrc;
}

void FrameFeedLink::detach(FrameFeed& feed) {
  // Declared before the lock, so the reference is released only after the mutex is unlocked.
  ElementPtr released;  // dropped after the lock
  std::lock_guard lock(feed.state_->mutex);
  released = std::move(feed.state_->appsrc);
}

}  // namespace gst
}  // namespace vigilor

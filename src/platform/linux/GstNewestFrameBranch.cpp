#include "GstNewestFrameBranch.h"

#include "GstHandles.h"

namespace vigilor::gst {

namespace {

// The frames kept: raw video in system memory, in whatever format the
// source sends, or the camera's own JPEG pictures.
constexpr char kKeptCaps[] = "video/x-raw; image/jpeg";

// decodebin exposes the picture once it knows the stream, raw or still JPEG
// (it stops there, as told by its caps); link it on to the sink (streaming
// thread).
void linkDecodedPad(GstElement* /*unused*/, GstPad* pad, gpointer sink) {
  const CapsPtr caps(gst_pad_get_current_caps(pad));
  if (!caps || gst_caps_is_empty(caps.get())) {
    return;
  }
  const gchar* kind = gst_structure_get_name(gst_caps_get_structure(caps.get(), 0));
  if (!g_str_has_prefix(kind, "video/x-raw") && !g_str_equal(kind, "image/jpeg")) {
    return;
  }
  GstPad* sinkPad = gst_element_get_static_pad(static_cast<GstElement*>(sink), "sink");
  if (!gst_pad_is_linked(sinkPad)) {
    gst_pad_link(pad, sinkPad);
  }
  gst_object_unref(sinkPad);
}

}  // namespace

NewestFrameBranch addNewestFrameBranch(GstBin* bin) {
  GstElement* decode = gst_element_factory_make("decodebin", "decode");
  GstElement* sink = gst_element_factory_make("appsink", "grabber");
  if (!decode || !sink) {
    for (GstElement* made : {decode, sink}) {
      if (made) {
        gst_object_unref(gst_object_ref_sink(made));
      }
    }
    return {};
  }
  gst_bin_add_many(bin, decode, sink, nullptr);
  // Frames stay as delivered: colour conversion, scaling and JPEG decoding
  // happen only for the grabs and the pictures shown, which are far fewer
  // than the frames.
  const CapsPtr kept(gst_caps_from_string(kKeptCaps));
  g_object_set(decode, "caps", kept.get(), nullptr);
  g_object_set(sink, "caps", kept.get(), "drop", TRUE, "max-buffers", 1, "sync", FALSE,
               "enable-last-sample", FALSE, nullptr);
  g_signal_connect(decode, "pad-added", G_CALLBACK(linkDecodedPad), sink);
  return {decode, sink};
}

}  // namespace vigilor::gst

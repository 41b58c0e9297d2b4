#pragma once

#include "GstHandles.h"

#include <gst/video/video.h>

#include <QImage>
#include <QSize>

namespace vigilor::gst {

// Turns captured frames, kept in the form the device delivers them (raw
// video of any format, or Motion-JPEG), into pictures on demand. Raw frames
// go through a GStreamer converter that is kept while the frame format and
// the wanted size stay the same; Motion-JPEG frames are decoded by
// libjpeg-turbo. One object serves one purpose (grabs or the screen), so
// its cached converter fits every call.
class FrameConverter {
 public:
  FrameConverter() = default;
  ~FrameConverter();
  FrameConverter(const FrameConverter&) = delete;
  FrameConverter& operator=(const FrameConverter&) = delete;

  // The picture size of the frame `sample` holds; empty when unreadable.
  static QSize frameSize(GstSample* sample);

  // The whole frame as Format_BGR888 of its own size. False, leaving
  // `bitmap` as it was, when the frame cannot be read (a corrupt JPEG).
  bool toBitmap(GstSample* sample, QImage& bitmap);

  // A Format_RGB32 picture for the screen of about `size`: exactly `size`
  // for raw frames, scaled before any colour conversion; for Motion-JPEG the
  // smallest reduced decode that covers `size`. False, leaving `picture` as
  // it was, when the frame cannot be read.
  bool toPicture(GstSample* sample, QSize size, QImage& picture);

 private:
  bool convert(GstSample* sample, QSize size, QImage::Format format, QImage& out);
  bool convertRaw(GstSample* sample, const GstVideoInfo& in, QSize size, QImage::Format format,
                  QImage& out);
  GstVideoConverter* converterFor(const GstVideoInfo& in, const GstVideoInfo& out, bool forScreen);

  GstVideoConverter* converter_ = nullptr;
  GstVideoInfo converterIn_{};
  GstVideoInfo converterOut_{};
  QImage spare_;  // JPEG frames are decoded into it first, so a failure leaves the caller's picture
                  // whole
};

}  // namespace vigilor::gst

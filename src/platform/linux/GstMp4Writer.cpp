#include "GstMp4Writer.h"

#include "GstHandles.h"
#include "Mp4FragmentFile.h"

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>

#include <QByteArray>
#include <QDeadlineTimer>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

namespace vigilor {

namespace {

constexpr int kRoomTimeoutMs = 5000;

void initGstreamerOnce() {
  static std::once_flag once;
  std::call_once(once, [] { gst_init(nullptr, nullptr); });
}

}  // namespace

struct GstMp4Writer::Pipeline {
  Mp4FragmentFile file;
  VideoStreamInfo info{};  // a rate of 0 until the stream is created
  gst::ElementPtr graph;
  GstAppSrc* source = nullptr;  // owned by `graph`
  gst::BusPtr bus;
  std::atomic<std::uint64_t> dropped{0};

  // The graph's first error message, if one was posted.
  QString busError() const {
    if (!bus) {
      return {};
    }
    const gst::MessagePtr message(gst_bus_pop_filtered(bus.get(), GST_MESSAGE_ERROR));
    if (!message) {
      return {};
    }
    GError* error = nullptr;
    gst_message_parse_error(message.get(), &error, nullptr);
    const gst::ErrorPtr owned(error);
    return QStringLiteral("The H.264 encoder failed: ") +
           gst::fromUtf8(error ? error->message : nullptr);
  }
};

GstMp4Writer::GstMp4Writer() { initGstreamerOnce(); }

GstMp4Writer::~GstMp4Writer() { close(); }

int GstMp4Writer::quantizerFor(int quality) {
  // 1 is the encoder's worst (51) and 100 its near-lossless end; 75 lands on
  // x264's usual default of 23.
  const int clamped = std::clamp(quality, 1, 100);
  return static_cast<int>(std::lround(51.0 - (clamped - 1) * (51.0 - 13.0) / 99.0));
}

QString GstMp4Writer::open(const QString& path) {
  close();
  pipeline_ = std::make_unique<Pipeline>();
  if (QString error = pipeline_->file.create(path); !error.isEmpty()) {
    pipeline_.reset();
    return error;
  }
  return {};
}

QString GstMp4Writer::createStream(const VideoStreamInfo& info) {
  if (!pipeline_) {
    return QStringLiteral("No file is open.");
  }
  if (info.rate == 0 || info.frameWidth <= 0 || info.frameHeight <= 0) {
    return QStringLiteral("The stream needs a frame rate and a frame size.");
  }
  pipeline_->info = info;
  return {};
}

QString GstMp4Writer::setFormat(const QByteArray& /*bitmapInfo*/,
                                const CompressionChoice& compression) {
  if (!pipeline_ || pipeline_->info.rate == 0 || pipeline_->graph) {
    return QStringLiteral("The stream cannot take a format now.");
  }
  const VideoStreamInfo& info = pipeline_->info;
  // No B-frames and a key frame every two seconds: every second can be
  // sought, and phones decode it cheaply.
  const QString description =
      QStringLiteral(
          "appsrc name=source format=time is-live=false block=false "
          "caps=video/x-raw,format=BGR,width=%1,height=%2,framerate=%3/1 "
          "! videoconvert ! video/x-raw,format=I420 "
          "! x264enc speed-preset=superfast tune=zerolatency bframes=0 key-int-max=%4 "
          "pass=quant quantizer=%5 ! video/x-h264,profile=main "
          "! mp4mux fragment-duration=1000 streamable=true "
          "! appsink name=sink sync=false")
          .arg(info.frameWidth)
          .arg(info.frameHeight)
          .arg(info.rate)
          .arg(2 * info.rate)
          .arg(quantizerFor(compression.quality));
  GError* parseError = nullptr;
  gst::ElementPtr graph(gst_parse_launch(description.toUtf8().constData(), &parseError));
  const gst::ErrorPtr parseErrorOwned(parseError);
  if (!graph || parseError) {
    return QStringLiteral("Unable to start the H.264 encoder: ") +
           gst::fromUtf8(parseError ? parseError->message : nullptr);
  }
  GstElement* source = gst_bin_get_by_name(GST_BIN(graph.get()), "source");
  GstElement* sink = gst_bin_get_by_name(GST_BIN(graph.get()), "sink");
  pipeline_->source = GST_APP_SRC(source);
  pipeline_->file.attach(GST_APP_SINK(sink));
  gst_object_unref(sink);
  gst_object_unref(source);  // the graph keeps its own reference
  pipeline_->bus.reset(gst_element_get_bus(graph.get()));
  if (gst_element_set_state(graph.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    gst_element_set_state(graph.get(), GST_STATE_NULL);
    pipeline_->bus.reset();
    pipeline_->source = nullptr;
    return QStringLiteral("Unable to start the H.264 encoder.");
  }
  pipeline_->graph = std::move(graph);
  return {};
}

bool GstMp4Writer::fitsFormat(const QImage& frame) const {
  return pipeline_ && frame.format() == QImage::Format_BGR888 &&
         frame.width() == pipeline_->info.frameWidth &&
         frame.height() == pipeline_->info.frameHeight;
}

QString GstMp4Writer::writeFrame(std::uint32_t position, const QImage& frame) {
  if (!pipeline_ || !pipeline_->graph) {
    return QStringLiteral("No file is open.");
  }
  if (QString error = pipeline_->file.retryAndTakeError(); !error.isEmpty()) {
    return error;
  }
  if (QString error = pipeline_->busError(); !error.isEmpty()) {
    return error;
  }
  const std::uint32_t rate = pipeline_->info.rate;
  // A second of frames waiting means the encoder is behind: this one is
  // dropped rather than waited for.
  if (gst_app_src_get_current_level_buffers(pipeline_->source) >= rate) {
    ++pipeline_->dropped;
    return {};
  }
  // BGR rows in GStreamer are padded to 4 bytes, as QImage's are.
  const auto bytes = static_cast<gsize>(frame.sizeInBytes());
  GstBuffer* buffer = gst_buffer_new_allocate(nullptr, bytes, nullptr);
  gst_buffer_fill(buffer, 0, frame.constBits(), bytes);
  GST_BUFFER_PTS(buffer) = gst_util_uint64_scale(position, GST_SECOND, rate);
  GST_BUFFER_DURATION(buffer) = gst_util_uint64_scale(1, GST_SECOND, rate);
  if (gst_app_src_push_buffer(pipeline_->source, buffer) != GST_FLOW_OK) {
    return QStringLiteral("The H.264 encoder took no more frames.");
  }
  return {};
}

void GstMp4Writer::waitForRoom() {
  if (!pipeline_ || !pipeline_->graph) {
    return;
  }
  // A stuck encoder reports its error on the next frame; the wait is only
  // for one that is busy.
  QDeadlineTimer deadline(kRoomTimeoutMs);
  while (gst_app_src_get_current_level_buffers(pipeline_->source) >= pipeline_->info.rate &&
         !deadline.hasExpired()) {
    QThread::msleep(2);
  }
}

QString GstMp4Writer::flush() {
  // Fragments reach the file every second by themselves; one cannot be cut
  // short without breaking the stream.
  return pipeline_ ? pipeline_->file.retryAndTakeError() : QString();
}

QString GstMp4Writer::close() {
  if (!pipeline_) {
    return {};
  }
  QString error = pipeline_->file.finishAndClose(
      pipeline_->graph.get(), pipeline_->source,
      QStringLiteral("The H.264 encoder did not finish %1.").arg(pipeline_->file.path()));
  pipeline_.reset();
  return error;
}

bool GstMp4Writer::isOpen() const { return pipeline_ != nullptr; }

std::uint64_t GstMp4Writer::droppedFrames() const {
  return pipeline_ ? pipeline_->dropped.load() : 0;
}

}  // namespace vigilor

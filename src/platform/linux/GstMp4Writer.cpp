#include "GstMp4Writer.h"

#include "GstHandles.h"
#include "NativeFile.h"

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>

#include <QByteArray>
#include <QDeadlineTimer>
#include <QThread>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <mutex>

namespace vigilor {

namespace {

// While the disk is full, fragments wait in memory up to this much; then
// they are given up, so a long full disk cannot eat the memory.
constexpr qsizetype kMostPending = qsizetype{64} << 20;
constexpr GstClockTime kCloseTimeout = 10 * GST_SECOND;
constexpr int kRoomTimeoutMs = 5000;

void initGstreamerOnce() {
  static std::once_flag once;
  std::call_once(once, [] { gst_init(nullptr, nullptr); });
}

// Whether `bytes` begin with an MP4 box of that type: the fragments and the
// closing index each begin with one.
bool beginsWithBox(const guint8* bytes, gsize size, const char* type) {
  return size >= 8 && std::memcmp(bytes + 4, type, 4) == 0;
}

// The size of the box whose header `bytes` begin with.
std::uint64_t boxSize(const guint8* bytes, gsize size) {
  std::uint64_t value = 0;
  for (int i = 0; i < 4; ++i) {
    value = value << 8 | bytes[i];
  }
  if (value == 1 && size >= 16) {  // a 64-bit size follows the type
    value = 0;
    for (int i = 8; i < 16; ++i) {
      value = value << 8 | bytes[i];
    }
  }
  return value;
}

}  // namespace

struct GstMp4Writer::Pipeline {
  QString path;
  int fd = -1;
  VideoStreamInfo info{};  // a rate of 0 until the stream is created
  gst::ElementPtr graph;
  GstAppSrc* source = nullptr;  // owned by `graph`
  gst::BusPtr bus;
  std::atomic<std::uint64_t> dropped{0};

  // Shared with the streaming thread that delivers the muxer's output.
  std::mutex mutex;
  QByteArray pending;      // the fragment being gathered
  qsizetype mediaEnd = 0;  // where in `pending` the fragment's media data ends; 0 before it
  off_t written = 0;       // the bytes of whole fragments in the file
  bool stalled = false;    // a whole fragment waits for room on the disk
  QString writeError;      // the last failed write, until it is reported

  QString systemError(int error) const {
    return QStringLiteral("Unable to write %1: %2")
        .arg(path, QString::fromLocal8Bit(std::strerror(error)));
  }

  // Writes the gathered fragment in one piece and syncs it. On failure the
  // file is cut back to its whole fragments and the bytes stay pending.
  void writePending() {
    if (pending.isEmpty() || fd < 0) {
      return;
    }
    const char* data = pending.constData();
    qsizetype left = pending.size();
    while (left > 0) {
      const ssize_t done = ::write(fd, data, static_cast<size_t>(left));
      if (done < 0 && errno == EINTR) {
        continue;
      }
      if (done <= 0) {
        writeError = systemError(done < 0 ? errno : ENOSPC);
        static_cast<void>(::ftruncate(fd, written));
        static_cast<void>(::lseek(fd, written, SEEK_SET));
        stalled = true;
        if (pending.size() > kMostPending) {
          pending.clear();
          mediaEnd = 0;
          stalled = false;
        }
        return;
      }
      data += done;
      left -= done;
    }
    writeError.clear();  // a failure before this one is over
    if (::fsync(fd) != 0) {
      writeError = systemError(errno);
    }
    written += static_cast<off_t>(pending.size());
    pending.clear();
    mediaEnd = 0;
    stalled = false;
  }

  // While a fragment waits for room, every new frame fails as an AVI frame
  // would on a full disk, so the failure is one state rather than a message
  // per fragment; each try gives the disk another chance.
  QString retryStalled() {
    const std::lock_guard lock(mutex);
    if (stalled) {
      writePending();
    }
    return stalled ? writeError : QString();
  }

  // Streaming thread: one piece of the muxer's output.
  static GstFlowReturn onNewSample(GstAppSink* sink, gpointer self) {
    auto* pipeline = static_cast<Pipeline*>(self);
    const gst::SamplePtr sample(gst_app_sink_pull_sample(sink));
    if (!sample) {
      return GST_FLOW_OK;
    }
    GstBuffer* buffer = gst_sample_get_buffer(sample.get());
    GstMapInfo map;
    if (!buffer || !gst_buffer_map(buffer, &map, GST_MAP_READ)) {
      return GST_FLOW_OK;
    }
    const std::lock_guard lock(pipeline->mutex);
    if (beginsWithBox(map.data, map.size, "moof") || beginsWithBox(map.data, map.size, "mfra")) {
      pipeline->writePending();  // whatever came before is complete
    }
    if (beginsWithBox(map.data, map.size, "mdat")) {
      pipeline->mediaEnd =
          pipeline->pending.size() + static_cast<qsizetype>(boxSize(map.data, map.size));
    }
    pipeline->pending.append(reinterpret_cast<const char*>(map.data),
                             static_cast<qsizetype>(map.size));
    gst_buffer_unmap(buffer, &map);
    // A fragment goes to the file as soon as its last frame is in.
    if (pipeline->mediaEnd > 0 && pipeline->pending.size() >= pipeline->mediaEnd) {
      pipeline->writePending();
    }
    return GST_FLOW_OK;
  }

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

  QString takeWriteError() {
    const std::lock_guard lock(mutex);
    return std::exchange(writeError, QString());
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
  pipeline_->path = path;
  pipeline_->fd =
      ::open(nativePath(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (pipeline_->fd < 0) {
    QString error = QStringLiteral("Unable to create %1: %2")
                        .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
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
  GstAppSinkCallbacks callbacks{};
  callbacks.new_sample = &Pipeline::onNewSample;
  gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, pipeline_.get(), nullptr);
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
  if (QString error = pipeline_->retryStalled(); !error.isEmpty()) {
    return error;
  }
  if (QString error = pipeline_->takeWriteError(); !error.isEmpty()) {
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
  return pipeline_ ? pipeline_->takeWriteError() : QString();
}

QString GstMp4Writer::close() {
  if (!pipeline_) {
    return {};
  }
  QString error;
  if (pipeline_->graph) {
    gst_app_src_end_of_stream(pipeline_->source);
    const gst::MessagePtr message(gst_bus_timed_pop_filtered(
        pipeline_->bus.get(), kCloseTimeout,
        static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)));
    if (!message || GST_MESSAGE_TYPE(message.get()) != GST_MESSAGE_EOS) {
      error = QStringLiteral("The H.264 encoder did not finish %1.").arg(pipeline_->path);
    }
    gst_element_set_state(pipeline_->graph.get(), GST_STATE_NULL);
  }
  {
    const std::lock_guard lock(pipeline_->mutex);
    pipeline_->writePending();
    if (error.isEmpty()) {
      error = std::exchange(pipeline_->writeError, QString());
    }
  }
  if (pipeline_->fd >= 0 && ::close(pipeline_->fd) != 0 && error.isEmpty()) {
    error = pipeline_->systemError(errno);
  }
  pipeline_.reset();
  return error;
}

bool GstMp4Writer::isOpen() const { return pipeline_ != nullptr; }

std::uint64_t GstMp4Writer::droppedFrames() const {
  return pipeline_ ? pipeline_->dropped.load() : 0;
}

}  // namespace vigilor

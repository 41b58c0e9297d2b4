#include "GstMediaPlayer.h"

#include "GstHandles.h"
#include "NativeFile.h"

#include <gst/app/gstappsink.h>
#include <gst/video/video.h>

#include <QImage>
#include <QPainter>
#include <QRegion>

#include <mutex>

namespace vigilor {

struct GstMediaPlayer::Pipeline {
  gst::ElementPtr playbin;
  gst::BusPtr bus;
  mutable std::mutex mutex;
  gst::SamplePtr latest;  // guarded by `mutex`

  Pipeline() = default;
  Pipeline(const Pipeline&) = delete;
  Pipeline& operator=(const Pipeline&) = delete;
  ~Pipeline() {
    if (playbin) {
      gst_element_set_state(playbin.get(), GST_STATE_NULL);
    }
  }
};

namespace {

constexpr int kBusPollMs = 40;

// A file URI from the path's exact bytes, so names that are not UTF-8 play
// too: made absolute (a relative path would read as a host name) and with
// every character a URI reserves escaped. Empty when the path has none.
QByteArray fileUri(const QString& path) {
  const gst::CharPtr uri(gst_filename_to_uri(nativePath(path).constData(), nullptr));
  return uri ? QByteArray(uri.get()) : QByteArray();
}

// A new element owned by the caller: the factory's reference is floating,
// which whoever sinks it first would take over.
gst::ElementPtr makeElement(const char* factory) {
  GstElement* made = gst_element_factory_make(factory, nullptr);
  return gst::ElementPtr(made ? static_cast<GstElement*>(gst_object_ref_sink(made)) : nullptr);
}

}  // namespace

GstMediaPlayer::GstMediaPlayer() {
  gst_init(nullptr, nullptr);
  busTimer_.setInterval(kBusPollMs);
  QObject::connect(&busTimer_, &QTimer::timeout, &context_, [this] { readBus(); });
}

GstMediaPlayer::~GstMediaPlayer() { stop(); }

void GstMediaPlayer::open(const QString& path) {
  stop();
  const QByteArray uri = fileUri(path);
  auto pipeline = std::make_unique<Pipeline>();
  pipeline->playbin = makeElement("playbin");
  const gst::ElementPtr sink = makeElement("appsink");
  if (uri.isEmpty() || !pipeline->playbin || !sink) {
    return;
  }
  // Only the newest picture matters; the sink keeps playback in real time.
  const gst::CapsPtr caps(gst_caps_from_string("video/x-raw,format=BGRx,pixel-aspect-ratio=1/1"));
  g_object_set(sink.get(), "caps", caps.get(), "max-buffers", 1U, "drop", TRUE, "sync", TRUE,
               nullptr);
  GstAppSinkCallbacks callbacks{};
  callbacks.new_sample = [](GstAppSink* appsink, gpointer data) -> GstFlowReturn {
    auto* player = static_cast<GstMediaPlayer*>(data);
    const gst::SamplePtr pulled(gst_app_sink_pull_sample(appsink));
    if (!pulled) {
      return GST_FLOW_OK;
    }
    // The sink reuses its sample object and must find it unshared, so we
    // keep a sample of our own around the same buffer.
    gst::SamplePtr sample(gst_sample_new(gst_sample_get_buffer(pulled.get()),
                                         gst_sample_get_caps(pulled.get()), nullptr, nullptr));
    {
      const std::lock_guard lock(player->pipeline_->mutex);
      player->pipeline_->latest = std::move(sample);
    }
    // At most one repaint waits on the UI thread.
    if (!player->repaintPending_.exchange(true)) {
      QMetaObject::invokeMethod(
          &player->context_,
          [player] {
            player->repaintPending_ = false;
            if (player->onFrame) {
              player->onFrame();
            }
          },
          Qt::QueuedConnection);
    }
    return GST_FLOW_OK;
  };
  gst_app_sink_set_callbacks(GST_APP_SINK(sink.get()), &callbacks, this, nullptr);
  // playbin takes a reference of its own.
  g_object_set(pipeline->playbin.get(), "uri", uri.constData(), "video-sink", sink.get(), nullptr);
  pipeline->bus.reset(gst_element_get_bus(pipeline->playbin.get()));

  pipeline_ = std::move(pipeline);
  state_ = PlaybackState::kPlaying;
  atEnd_ = false;
  gst_element_set_state(pipeline_->playbin.get(), GST_STATE_PLAYING);
  busTimer_.start();
}

void GstMediaPlayer::play() {
  if (!pipeline_) {
    return;
  }
  state_ = PlaybackState::kPlaying;
  gst_element_set_state(pipeline_->playbin.get(), GST_STATE_PLAYING);
}

void GstMediaPlayer::pause() {
  if (!pipeline_) {
    return;
  }
  state_ = PlaybackState::kPaused;
  gst_element_set_state(pipeline_->playbin.get(), GST_STATE_PAUSED);
}

void GstMediaPlayer::stop() {
  busTimer_.stop();
  // Stopping joins the streaming threads while their callback can still
  // reach the pipeline; only then does it go.
  if (pipeline_) {
    gst_element_set_state(pipeline_->playbin.get(), GST_STATE_NULL);
  }
  pipeline_.reset();
  state_ = PlaybackState::kStopped;
  atEnd_ = false;
  if (onFrame) {
    onFrame();
  }
}

void GstMediaPlayer::seek(std::int64_t positionMs) {
  if (!pipeline_) {
    return;
  }
  atEnd_ = false;
  gst_element_seek_simple(pipeline_->playbin.get(), GST_FORMAT_TIME,
                          static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                          std::max<std::int64_t>(positionMs, 0) * GST_MSECOND);
}

std::int64_t GstMediaPlayer::positionMs() const {
  if (!pipeline_) {
    return 0;
  }
  if (atEnd_) {
    return durationMs();
  }
  gint64 position = 0;
  if (!gst_element_query_position(pipeline_->playbin.get(), GST_FORMAT_TIME, &position) ||
      position < 0) {
    return 0;
  }
  return position / GST_MSECOND;
}

std::int64_t GstMediaPlayer::durationMs() const {
  if (!pipeline_) {
    return 0;
  }
  gint64 duration = 0;
  if (!gst_element_query_duration(pipeline_->playbin.get(), GST_FORMAT_TIME, &duration) ||
      duration < 0) {
    return 0;
  }
  return duration / GST_MSECOND;
}

void GstMediaPlayer::readBus() {
  while (pipeline_) {
    const gst::MessagePtr message(gst_bus_pop(pipeline_->bus.get()));
    if (!message) {
      return;
    }
    switch (GST_MESSAGE_TYPE(message.get())) {
      case GST_MESSAGE_EOS:
        atEnd_ = true;
        break;
      case GST_MESSAGE_ERROR: {
        // A file that cannot be played leaves the picture blank, without a word.
        const std::lock_guard lock(pipeline_->mutex);
        pipeline_->latest.reset();
        break;
      }
      default:
        break;
    }
  }
}

void GstMediaPlayer::paintFrame(QPainter& painter, const QRect& area) const {
  gst::SamplePtr sample;
  if (pipeline_) {
    const std::lock_guard lock(pipeline_->mutex);
    if (pipeline_->latest) {
      sample = gst::refSample(pipeline_->latest.get());
    }
  }
  GstVideoInfo info;
  GstVideoFrame frame;
  if (!sample || !gst_video_info_from_caps(&info, gst_sample_get_caps(sample.get())) ||
      !gst_video_frame_map(&frame, &info, gst_sample_get_buffer(sample.get()), GST_MAP_READ)) {
    painter.fillRect(area, Qt::black);
    return;
  }
  const QImage picture(static_cast<const uchar*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0)),
                       GST_VIDEO_FRAME_WIDTH(&frame), GST_VIDEO_FRAME_HEIGHT(&frame),
                       GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0), QImage::Format_RGB32);
  QRect target(QPoint(0, 0), picture.size().scaled(area.size(), Qt::KeepAspectRatio));
  target.moveCenter(area.center());
  for (const QRect& bar : QRegion(area).subtracted(QRegion(target))) {
    painter.fillRect(bar, Qt::black);
  }
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(target, picture);
  gst_video_frame_unmap(&frame);
}

}  // namespace vigilor

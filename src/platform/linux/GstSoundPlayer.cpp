#include "GstSoundPlayer.h"

#include "GstHandles.h"
#include "NativeFile.h"

#include <gst/app/gstappsrc.h>

#include <QFile>
#include <QTimer>

#include <mutex>

namespace vigilor {
namespace {

constexpr int kBusPollIntervalMs = 100;
constexpr GstClockTime kWaitStepNs = 100 * GST_MSECOND;
// A sound whose position has not moved for this long is taken as ended, so
// an output that never plays cannot freeze the program.
constexpr GstClockTime kStallTimeoutNs = 5 * GST_SECOND;
constexpr guint kPlayFlagAudio = 1U << 1;  // playbin's "audio" flag: no video, no subtitles
constexpr auto kEndMask = static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR);

void initGstreamerOnce() {
  static std::once_flag once;
  std::call_once(once, [] { gst_init(nullptr, nullptr); });
}

QString defaultOutput() { return QStringLiteral("autoaudiosink"); }

// Whatever the output wants, it gets raw audio it can take.
QByteArray outputChain(const QString& output) {
  return QStringLiteral("audioconvert ! audioresample ! %1").arg(output).toUtf8();
}

// One sound: its pipeline, stopped and released with this object.
class Playback {
 public:
  enum class End { kEnded, kFailed, kStalled };

  static std::unique_ptr<Playback> ofImage(const QByteArray& image, const QString& output);
  static std::unique_ptr<Playback> ofFile(const QString& path, const QString& output);

  explicit Playback(gst::ElementPtr pipeline)
      : pipeline_(std::move(pipeline)), bus_(gst_element_get_bus(pipeline_.get())) {}
  ~Playback() { gst_element_set_state(pipeline_.get(), GST_STATE_NULL); }
  Playback(const Playback&) = delete;
  Playback& operator=(const Playback&) = delete;

  bool start() {
    return gst_element_set_state(pipeline_.get(), GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
  }
  // Without waiting: whether the sound has ended or failed.
  bool finished() { return gst::MessagePtr(gst_bus_pop_filtered(bus_.get(), kEndMask)) != nullptr; }
  End waitForEnd();

 private:
  gst::ElementPtr pipeline_;
  gst::BusPtr bus_;
};

std::unique_ptr<Playback> Playback::ofImage(const QByteArray& image, const QString& output) {
  if (image.isEmpty()) {
    return {};
  }
  const QByteArray description =
      "appsrc name=image format=bytes caps=audio/x-wav ! wavparse ! " + outputChain(output);
  GError* raw = nullptr;
  GstElement* made = gst_parse_launch(description.constData(), &raw);
  const gst::ErrorPtr error(raw);
  if (!made) {
    return {};
  }
  gst::ElementPtr pipeline(static_cast<GstElement*>(gst_object_ref_sink(made)));
  if (error) {
    return {};  // a partly built pipeline is no use
  }
  const gst::ElementPtr source(gst_bin_get_by_name(GST_BIN(pipeline.get()), "image"));
  if (!source) {
    return {};
  }

  // The buffer shares the image's bytes and keeps them alive until released.
  auto* bytes = new QByteArray(image);
  GstBuffer* buffer = gst_buffer_new_wrapped_full(
      GST_MEMORY_FLAG_READONLY, const_cast<char*>(bytes->constData()),
      static_cast<gsize>(bytes->size()), 0, static_cast<gsize>(bytes->size()), bytes,
      [](gpointer held) { delete static_cast<QByteArray*>(held); });
  auto* appsrc = reinterpret_cast<GstAppSrc*>(source.get());
  gst_app_src_push_buffer(appsrc, buffer);  // takes the buffer
  gst_app_src_end_of_stream(appsrc);
  return std::make_unique<Playback>(std::move(pipeline));
}

std::unique_ptr<Playback> Playback::ofFile(const QString& path, const QString& output) {
  GError* raw = nullptr;
  // A URI of the name's exact bytes: blanks, quotes and "#" stay part of it.
  const gst::CharPtr uri(gst_filename_to_uri(nativePath(path).constData(), &raw));
  const gst::ErrorPtr uriError(raw);
  if (!uri) {
    return {};
  }

  GstElement* made = gst_element_factory_make("playbin", nullptr);
  if (!made) {
    return {};
  }
  gst::ElementPtr pipeline(static_cast<GstElement*>(gst_object_ref_sink(made)));
  raw = nullptr;
  GstElement* sink = gst_parse_bin_from_description_full(outputChain(output).constData(), TRUE,
                                                         nullptr, GST_PARSE_FLAG_NONE, &raw);
  const gst::ErrorPtr sinkError(raw);
  if (!sink) {
    return {};
  }
  if (sinkError) {
    gst_object_unref(gst_object_ref_sink(sink));
    return {};
  }
  // playbin takes the floating reference of the sink.
  g_object_set(pipeline.get(), "uri", uri.get(), "audio-sink", sink, "flags", kPlayFlagAudio,
               nullptr);
  return std::make_unique<Playback>(std::move(pipeline));
}

Playback::End Playback::waitForEnd() {
  gint64 lastPosition = -1;
  GstClockTime stillFor = 0;
  for (;;) {
    const gst::MessagePtr message(gst_bus_timed_pop_filtered(bus_.get(), kWaitStepNs, kEndMask));
    if (message) {
      return GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_EOS ? End::kEnded : End::kFailed;
    }
    gint64 position = -1;
    if (!gst_element_query_position(pipeline_.get(), GST_FORMAT_TIME, &position)) {
      position = -1;
    }
    if (position != lastPosition) {
      lastPosition = position;
      stillFor = 0;
    } else if ((stillFor += kWaitStepNs) >= kStallTimeoutNs) {
      return End::kStalled;
    }
  }
}

QByteArray fallbackSound() {
  QFile file(QStringLiteral(":/sounds/fallback.wav"));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

struct GstSoundPlayer::Impl {
  explicit Impl(OutputDescription makeOutput) : output(std::move(makeOutput)) {
    if (!output) {
      output = defaultOutput;
    }
    // A background sound is released once it has ended, so the audio
    // device is not held open between alarms.
    poll.setInterval(kBusPollIntervalMs);
    QObject::connect(&poll, &QTimer::timeout, &poll, [this] {
      if (background && background->finished()) {
        stop();
      }
    });
  }

  void stop() {
    poll.stop();
    background.reset();
  }

  OutputDescription output;
  std::unique_ptr<Playback> background;
  QTimer poll;
  QByteArray fallback = fallbackSound();
};

GstSoundPlayer::GstSoundPlayer(OutputDescription output)
    : impl_(std::make_unique<Impl>(std::move(output))) {
  initGstreamerOnce();
}

GstSoundPlayer::~GstSoundPlayer() = default;

void GstSoundPlayer::playInBackground(const QByteArray& waveImage) {
  impl_->stop();
  std::unique_ptr<Playback> playback = Playback::ofImage(waveImage, impl_->output());
  if (!playback || !playback->start()) {
    return;
  }
  impl_->background = std::move(playback);
  impl_->poll.start();
}

void GstSoundPlayer::playFileToEnd(const QString& path) {
  impl_->stop();
  if (!path.isEmpty()) {
    const std::unique_ptr<Playback> playback = Playback::ofFile(path, impl_->output());
    if (playback && playback->start() && playback->waitForEnd() != Playback::End::kFailed) {
      return;
    }
  }
  const std::unique_ptr<Playback> fallback = Playback::ofImage(impl_->fallback, impl_->output());
  if (fallback && fallback->start()) {
    fallback->waitForEnd();
  }
}

bool GstSoundPlayer::playingInBackground() const { return impl_->background != nullptr; }

}  // namespace vigilor

#include "GstCameraStreamRecorder.h"

#include "CameraPacketRing.h"
#include "GstHandles.h"
#include "Mp4FragmentFile.h"
#include "NetworkCameraStream.h"
#include "RtpCameraClock.h"

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>

#include <QDateTime>
#include <QTimer>

#include <algorithm>
#include <mutex>
#include <utility>

namespace vigilor {

namespace {

constexpr int kPollMs = 250;
constexpr qint64 kReconnectMs = 2000;
// What a file takes as it is: whole pictures, with the parameter sets in
// the sample description.
constexpr const char* kStorableCaps =
    "video/x-h264,stream-format=avc,alignment=au;video/x-h265,stream-format=hvc1,alignment=au";

void initGstreamerOnce() {
  static std::once_flag once;
  std::call_once(once, [] { gst_init(nullptr, nullptr); });
}

QString errorText(GstMessage* message) {
  GError* raw = nullptr;
  gst_message_parse_error(message, &raw, nullptr);
  const gst::ErrorPtr error(raw);
  return gst::fromUtf8(error ? error->message : nullptr);
}

GstClockTime shifted(GstClockTime time, GstClockTimeDiff offset) {
  return static_cast<GstClockTime>(
      std::max<GstClockTimeDiff>(0, static_cast<GstClockTimeDiff>(time) + offset));
}

// The connection to the camera: its stream, unpacked and parsed, into an
// appsink.
struct Connection {
  std::unique_ptr<gst::NetworkCameraStream> stream;
  gst::ElementPtr pipeline;
  gst::BusPtr bus;
  void* owner = nullptr;
};

// One file: the muxer graph and where its fragments go.
struct FileGraph {
  Mp4FragmentFile file;
  gst::ElementPtr graph;
  GstAppSrc* source = nullptr;  // owned by `graph`
  gst::BusPtr bus;
  gst::CapsPtr caps;            // of the packets in the file; null before the first
  GstClockTimeDiff offset = 0;  // from a packet's camera time to its file time
  GstClockTime end = 0;         // the file's time after its last packet
  GstClockTime lastWritten = GST_CLOCK_TIME_NONE;  // camera time of the last packet in
  std::uint64_t packets = 0;
};

}  // namespace

struct GstCameraStreamRecorder::Impl {
  Impl() {
    initGstreamerOnce();
    timer.setInterval(kPollMs);
    QObject::connect(&timer, &QTimer::timeout, &timer, [this] { onTimer(); });
  }
  ~Impl() { stopWatching(); }
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  void watch(const NetworkCamera& watched, int keepSeconds);
  void stopWatching();
  void connect();
  void disconnect();
  void onTimer();
  void noteError(const QString& text);
  static void onParsedPad(GstElement* element, GstPad* pad, gpointer data);
  static GstFlowReturn onPacket(GstAppSink* sink, gpointer data);
  void keepPacket(GstBuffer* packet, GstCaps* packetCaps);
  void writeLocked(GstBuffer* packet);
  bool startFileGraphLocked();
  QString openFile(const QString& path);
  void startWriting();
  QString closeFile();
  Progress progress();

  // UI thread only.
  QTimer timer;
  NetworkCamera camera;
  bool watching = false;
  std::unique_ptr<Connection> connection;
  qint64 reconnectAtMs = 0;

  // Shared with the streaming threads.
  mutable std::mutex mutex;
  gst::CameraPacketRing ring;
  gst::CapsPtr caps;  // of the packets now arriving
  std::unique_ptr<FileGraph> file;
  bool writing = false;
  bool runStarts = false;  // the next packet written begins a run of them
  GstClockTime lastPacketTime = GST_CLOCK_TIME_NONE;
  GstClockTime frameDuration = GST_SECOND / 25;
  bool streamChanged = false;
  bool keptCapped = false;
  bool errorTold = false;  // since watch()
  bool received = false;   // a packet came since watch()
  QString error;
};

void GstCameraStreamRecorder::Impl::watch(const NetworkCamera& watched, int keepSeconds) {
  stopWatching();
  camera = watched;
  {
    const std::lock_guard lock(mutex);
    ring.setKeepTime(static_cast<GstClockTime>(std::max(keepSeconds, 0)) * GST_SECOND);
    errorTold = false;
    received = false;
  }
  watching = true;
  connect();
  timer.start();
}

void GstCameraStreamRecorder::Impl::stopWatching() {
  timer.stop();
  static_cast<void>(closeFile());
  disconnect();
  watching = false;
  const std::lock_guard lock(mutex);
  ring.clear();
  caps.reset();
  error.clear();
  keptCapped = false;
}

void GstCameraStreamRecorder::Impl::connect() {
  auto made = std::make_unique<Connection>();
  made->owner = this;
  made->stream = std::make_unique<gst::NetworkCameraStream>(camera);
  GstElement* source = made->stream->source();
  GstElement* parse = gst_element_factory_make("parsebin", nullptr);
  if (!source || !parse) {
    if (parse) {
      gst_object_unref(parse);
    }
    noteError(QStringLiteral("Unable to receive the stream of camera \"%1\": a GStreamer "
                             "element is missing.")
                  .arg(camera.name));
    reconnectAtMs = QDateTime::currentMSecsSinceEpoch() + kReconnectMs;
    return;
  }
  // The file takes its times from the camera's clock: the jitter buffer's
  // follow arrival, and a network that delivers in bursts makes them jerky.
  // Only this connection's times change; the live picture has its own.
  GstPad* output = gst_element_get_static_pad(source, "src");
  gst::RtpCameraClock::attachTo(output);
  gst_object_unref(output);
  made->pipeline.reset(static_cast<GstElement*>(gst_object_ref_sink(gst_pipeline_new(nullptr))));
  // The bin takes a reference of its own; the stream keeps its one.
  gst_bin_add_many(GST_BIN(made->pipeline.get()), source, parse, nullptr);
  gst_element_link(source, parse);
  g_signal_connect(parse, "pad-added", G_CALLBACK(onParsedPad), made.get());
  made->bus.reset(gst_element_get_bus(made->pipeline.get()));
  gst_element_set_state(made->pipeline.get(), GST_STATE_PLAYING);
  made->stream->start();
  connection = std::move(made);
}

void GstCameraStreamRecorder::Impl::disconnect() {
  if (!connection) {
    return;
  }
  connection->stream->stop();
  gst_element_set_state(connection->pipeline.get(), GST_STATE_NULL);
  connection.reset();
  const std::lock_guard lock(mutex);
  // A new connection starts its own times: what came before is kept no
  // more, and the file's next packet begins a new run.
  ring.clear();
  lastPacketTime = GST_CLOCK_TIME_NONE;
  runStarts = true;
}

// A camera whose stream cannot be had is told once.
void GstCameraStreamRecorder::Impl::noteError(const QString& text) {
  const std::lock_guard lock(mutex);
  if (!errorTold) {
    errorTold = true;
    error = text;
  }
}

// UI thread: the connection's failures, and its rebuilding.
void GstCameraStreamRecorder::Impl::onTimer() {
  if (connection) {
    const gst::MessagePtr message(gst_bus_pop_filtered(
        connection->bus.get(), static_cast<GstMessageType>(GST_MESSAGE_ERROR | GST_MESSAGE_EOS)));
    if (message) {
      // Once its pictures came, a camera that drops off and comes back is
      // the camera watch's to tell; here it is simply connected again.
      const bool pictured = [this] {
        const std::lock_guard lock(mutex);
        return received;
      }();
      if (!pictured) {
        noteError(connection->stream->describeFailure(message.get()));
      }
      disconnect();
      reconnectAtMs = QDateTime::currentMSecsSinceEpoch() + kReconnectMs;
    }
  } else if (watching && QDateTime::currentMSecsSinceEpoch() >= reconnectAtMs) {
    connect();
  }
}

// Streaming thread: what the camera sends, unpacked and parsed.
void GstCameraStreamRecorder::Impl::onParsedPad(GstElement* /*unused*/, GstPad* pad,
                                                gpointer data) {
  auto* made = static_cast<Connection*>(data);
  auto* self = static_cast<Impl*>(made->owner);
  gst::CapsPtr padCaps(gst_pad_get_current_caps(pad));
  if (!padCaps) {
    padCaps.reset(gst_pad_query_caps(pad, nullptr));
  }
  const gst::CapsPtr storable(gst_caps_from_string(kStorableCaps));
  if (!gst_caps_can_intersect(padCaps.get(), storable.get())) {
    const QString sent = made->stream->codec();
    self->noteError(
        QStringLiteral("The camera \"%1\" sends %2, which cannot be stored as it "
                       "is: choose H.264 in the compression dialog.")
            .arg(self->camera.name,
                 sent.isEmpty() ? QStringLiteral("pictures that are not H.264 or H.265") : sent));
    return;
  }
  GstElement* filter = gst_element_factory_make("capsfilter", nullptr);
  GstElement* sink = gst_element_factory_make("appsink", nullptr);
  g_object_set(filter, "caps", storable.get(), nullptr);
  g_object_set(sink, "sync", FALSE, nullptr);
  GstAppSinkCallbacks callbacks{};
  callbacks.new_sample = &Impl::onPacket;
  gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, self, nullptr);
  gst_bin_add_many(GST_BIN(made->pipeline.get()), filter, sink, nullptr);
  gst_element_link(filter, sink);
  gst_element_sync_state_with_parent(sink);
  gst_element_sync_state_with_parent(filter);
  GstPad* input = gst_element_get_static_pad(filter, "sink");
  gst_pad_link(pad, input);
  gst_object_unref(input);
}

// Streaming thread.
GstFlowReturn GstCameraStreamRecorder::Impl::onPacket(GstAppSink* sink, gpointer data) {
  const gst::SamplePtr sample(gst_app_sink_pull_sample(sink));
  if (sample && gst_sample_get_buffer(sample.get())) {
    static_cast<Impl*>(data)->keepPacket(gst_sample_get_buffer(sample.get()),
                                         gst_sample_get_caps(sample.get()));
  }
  return GST_FLOW_OK;
}

void GstCameraStreamRecorder::Impl::keepPacket(GstBuffer* packet, GstCaps* packetCaps) {
  const std::lock_guard lock(mutex);
  received = true;
  if (packetCaps && (!caps || !gst_caps_is_equal(packetCaps, caps.get()))) {
    // Another size, codec or parameter set: what was kept cannot go into a
    // file of the old one, and neither can anything after it.
    ring.clear();
    caps.reset(gst_caps_ref(packetCaps));
    if (file && file->caps && !gst_caps_is_equal(packetCaps, file->caps.get())) {
      streamChanged = true;
      writing = false;
    }
  }
  const GstClockTime time = gst::packetTime(packet);
  if (GST_CLOCK_TIME_IS_VALID(time)) {
    if (GST_CLOCK_TIME_IS_VALID(lastPacketTime) && time > lastPacketTime) {
      frameDuration = time - lastPacketTime;
    }
    lastPacketTime = time;
  }
  if (ring.add(packet) == gst::CameraPacketRing::Added::kCapped) {
    keptCapped = true;
  }
  if (writing) {
    writeLocked(packet);
  }
}

bool GstCameraStreamRecorder::Impl::startFileGraphLocked() {
  GError* parseError = nullptr;
  gst::ElementPtr graph(gst_parse_launch(
      // Linked to the video pad by name: the source has no caps yet.
      "appsrc name=source format=time max-bytes=0 ! mux.video_0 "
      "mp4mux name=mux fragment-duration=1000 streamable=true ! appsink name=sink sync=false",
      &parseError));
  const gst::ErrorPtr parseErrorOwned(parseError);
  if (!graph || parseError) {
    error = QStringLiteral("Unable to start the MP4 writer: ") +
            gst::fromUtf8(parseError ? parseError->message : nullptr);
    writing = false;
    return false;
  }
  GstElement* source = gst_bin_get_by_name(GST_BIN(graph.get()), "source");
  GstElement* sink = gst_bin_get_by_name(GST_BIN(graph.get()), "sink");
  file->source = GST_APP_SRC(source);
  gst_app_src_set_caps(file->source, caps.get());
  file->file.attach(GST_APP_SINK(sink));
  gst_object_unref(sink);
  gst_object_unref(source);  // the graph keeps its own reference
  file->bus.reset(gst_element_get_bus(graph.get()));
  if (gst_element_set_state(graph.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    gst_element_set_state(graph.get(), GST_STATE_NULL);
    file->source = nullptr;
    error = QStringLiteral("Unable to start the MP4 writer.");
    writing = false;
    return false;
  }
  file->graph = std::move(graph);
  file->caps.reset(gst_caps_ref(caps.get()));
  return true;
}

// Hands one packet to the file with the file's own time: a run of packets
// goes on where the file's time stopped, whatever the camera's clock did in
// between.
void GstCameraStreamRecorder::Impl::writeLocked(GstBuffer* packet) {
  if (!file->graph) {
    if (!gst::isKeyFrame(packet) || !caps || !startFileGraphLocked()) {
      return;  // a file begins with a key frame
    }
    runStarts = true;
  }
  GstClockTime time = gst::packetTime(packet);
  if (!GST_CLOCK_TIME_IS_VALID(time)) {
    time = GST_CLOCK_TIME_IS_VALID(file->lastWritten) ? file->lastWritten + frameDuration : 0;
  }
  if (runStarts) {
    runStarts = false;
    file->offset = static_cast<GstClockTimeDiff>(file->end) - static_cast<GstClockTimeDiff>(time);
  }
  GstBuffer* copy = gst_buffer_copy(packet);  // shares the bytes
  const GstClockTime fileTime = shifted(time, file->offset);
  GST_BUFFER_PTS(copy) = fileTime;
  GST_BUFFER_DTS(copy) =
      GST_BUFFER_DTS_IS_VALID(packet) ? shifted(GST_BUFFER_DTS(packet), file->offset) : fileTime;
  const GstClockTime duration =
      GST_BUFFER_DURATION_IS_VALID(packet) ? GST_BUFFER_DURATION(packet) : frameDuration;
  GST_BUFFER_DURATION(copy) = duration;
  file->end = std::max(file->end, fileTime + duration);
  file->lastWritten = time;
  ++file->packets;
  gst_app_src_push_buffer(file->source, copy);
}

QString GstCameraStreamRecorder::Impl::openFile(const QString& path) {
  static_cast<void>(closeFile());
  auto made = std::make_unique<FileGraph>();
  if (QString failure = made->file.create(path); !failure.isEmpty()) {
    return failure;
  }
  const std::lock_guard lock(mutex);
  file = std::move(made);
  streamChanged = false;
  return {};
}

void GstCameraStreamRecorder::Impl::startWriting() {
  const std::lock_guard lock(mutex);
  if (!file || writing || streamChanged) {
    return;
  }
  writing = true;
  runStarts = true;
  // What is kept goes first. Where it reaches back to the last packet the
  // file holds, the file simply goes on from there, with nothing twice.
  const std::vector<GstBuffer*> kept = ring.packets();
  const GstClockTime last = file->lastWritten;
  const bool continues =
      GST_CLOCK_TIME_IS_VALID(last) && !kept.empty() && gst::packetTime(kept.front()) <= last;
  if (continues) {
    runStarts = false;
  }
  for (GstBuffer* packet : kept) {
    if (continues && gst::packetTime(packet) <= last) {
      continue;
    }
    writeLocked(packet);
  }
}

QString GstCameraStreamRecorder::Impl::closeFile() {
  std::unique_ptr<FileGraph> closing;
  {
    const std::lock_guard lock(mutex);
    writing = false;
    streamChanged = false;
    closing = std::move(file);
  }
  if (!closing) {
    return {};
  }
  return closing->file.finishAndClose(
      closing->graph.get(), closing->source,
      QStringLiteral("The MP4 writer did not finish %1.").arg(closing->file.path()));
}

CameraStreamRecorder::Progress GstCameraStreamRecorder::Impl::progress() {
  Progress now;
  const std::lock_guard lock(mutex);
  now.keptCapped = std::exchange(keptCapped, false);
  now.keptSeconds = static_cast<double>(ring.span()) / GST_SECOND;
  now.error = std::exchange(error, QString());
  now.streamChanged = streamChanged;
  if (file) {
    now.packets = file->packets;
    now.seconds = static_cast<double>(file->end) / GST_SECOND;
    if (now.error.isEmpty()) {
      now.error = file->file.retryAndTakeError();
    }
    if (now.error.isEmpty() && file->bus) {
      const gst::MessagePtr message(gst_bus_pop_filtered(file->bus.get(), GST_MESSAGE_ERROR));
      if (message) {
        now.error = QStringLiteral("The MP4 writer failed: ") + errorText(message.get());
      }
    }
  }
  return now;
}

GstCameraStreamRecorder::GstCameraStreamRecorder() : impl_(std::make_unique<Impl>()) {}

GstCameraStreamRecorder::~GstCameraStreamRecorder() = default;

void GstCameraStreamRecorder::watch(const NetworkCamera& camera, int keepSeconds) {
  impl_->watch(camera, keepSeconds);
}

void GstCameraStreamRecorder::stopWatching() { impl_->stopWatching(); }

bool GstCameraStreamRecorder::watching() const { return impl_->watching; }

QString GstCameraStreamRecorder::openFile(const QString& path) { return impl_->openFile(path); }

void GstCameraStreamRecorder::startWriting() { impl_->startWriting(); }

void GstCameraStreamRecorder::stopWriting() {
  const std::lock_guard lock(impl_->mutex);
  impl_->writing = false;
}

QString GstCameraStreamRecorder::closeFile() { return impl_->closeFile(); }

bool GstCameraStreamRecorder::fileOpen() const {
  const std::lock_guard lock(impl_->mutex);
  return impl_->file != nullptr;
}

CameraStreamRecorder::Progress GstCameraStreamRecorder::progress() { return impl_->progress(); }

}  // namespace vigilor

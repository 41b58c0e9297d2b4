#include "GstVideoSource.h"

#include "GstFrameConverter.h"
#include "GstFrameFeedLink.h"
#include "GstFrameSlot.h"
#include "GstHandles.h"
#include "GstNewestFrameBranch.h"
#include "NetworkCameraStream.h"
#include "NetworkCameraTrial.h"
#include "VideoPreview.h"

#include <gst/app/gstappsink.h>

#include <QElapsedTimer>
#include <QPointer>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <tuple>
#include <vector>

namespace vigilor {
namespace {

// Memory for kept frames. A frame that is dropped hands its block back and
// the next frame is copied into it, so keeping frames costs a copy, not
// fresh pages faulted in for every frame.
class FrameBlocks {
 public:
  std::vector<std::uint8_t> take(std::size_t size) {
    std::vector<std::uint8_t> block;
    {
      const std::lock_guard lock(mutex_);
      if (!spare_.empty()) {
        block = std::move(spare_.back());
        spare_.pop_back();
      }
    }
    block.resize(size);
    return block;
  }
  void giveBack(std::vector<std::uint8_t> block) {
    const std::lock_guard lock(mutex_);
    if (spare_.size() < kSpareBlocks) {
      spare_.push_back(std::move(block));
    }
  }

 private:
  static constexpr std::size_t kSpareBlocks = 4;
  std::mutex mutex_;
  std::vector<std::vector<std::uint8_t>> spare_;
};

constexpr int kStartPollMs = 10;

void initGstreamerOnce() {
  static std::once_flag once;
  std::call_once(once, [] { gst_init(nullptr, nullptr); });
}

struct PadUnref {
  void operator()(GstPad* pad) const { gst_object_unref(pad); }
};
using PadPtr = std::unique_ptr<GstPad, PadUnref>;

// One entry of the device list: a system device, a source description, a
// feed or a network camera.
struct Device {
  QString name;
  gst::DevicePtr device;
  QString description;
  std::shared_ptr<FrameFeed> feed;
  std::shared_ptr<const bool> plugged{};
  std::optional<NetworkCamera> network{};
};

// The device's node path, which tells apart two cameras of the same model.
QString devicePath(GstDevice* device) {
  const gst::StructurePtr properties(gst_device_get_properties(device));
  if (!properties) {
    return {};
  }
  for (const char* key : {"api.v4l2.path", "device.path", "api.libcamera.path", "object.path"}) {
    if (const gchar* path = gst_structure_get_string(properties.get(), key)) {
      return gst::fromUtf8(path);
    }
  }
  const gst::CharPtr all(gst_structure_to_string(properties.get()));
  return gst::fromUtf8(all.get());
}

std::vector<Device> systemDevices() {
  const gst::MonitorPtr monitor(gst_device_monitor_new());
  gst_device_monitor_add_filter(monitor.get(), "Video/Source", nullptr);
  // Started, the monitor lets a provider hide the devices another one also
  // lists (PipeWire over V4L2), so each camera shows once.
  const bool started = gst_device_monitor_start(monitor.get()) != 0;
  GList* found = gst_device_monitor_get_devices(monitor.get());
  if (started) {
    gst_device_monitor_stop(monitor.get());
  }

  std::vector<std::tuple<QString, QString, Device>> sorted;
  for (GList* item = found; item; item = item->next) {
    gst::DevicePtr device(static_cast<GstDevice*>(item->data));
    const gst::CharPtr name(gst_device_get_display_name(device.get()));
    Device entry{gst::fromUtf8(name.get()), nullptr, {}, nullptr, nullptr};
    QString path = devicePath(device.get());
    entry.device = std::move(device);
    sorted.emplace_back(entry.name, std::move(path), std::move(entry));
  }
  g_list_free(found);
  std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
    return std::tie(std::get<0>(a), std::get<1>(a)) < std::tie(std::get<0>(b), std::get<1>(b));
  });

  std::vector<Device> devices;
  devices.reserve(sorted.size());
  for (auto& item : sorted) {
    devices.push_back(std::move(std::get<2>(item)));
  }
  return devices;
}

// A source description as one element. Only its picture output is ghosted:
// ghosting every unlinked pad would also take the input of an element
// waiting for a pad that appears later (`multipartdemux ! ...` for a camera
// over HTTP), and that link would then fail.
GstElement* parseSourceBin(const QString& description, QString& error) {
  GError* raw = nullptr;
  GstElement* made = gst_parse_bin_from_description_full(
      description.toUtf8().constData(), FALSE, nullptr, GST_PARSE_FLAG_FATAL_ERRORS, &raw);
  const gst::ErrorPtr parseError(raw);
  if (parseError) {
    error = gst::fromUtf8(parseError->message);
  }
  if (!made || !GST_IS_BIN(made)) {
    return made;
  }
  if (const PadPtr output{gst_bin_find_unlinked_pad(GST_BIN(made), GST_PAD_SRC)}) {
    gst_element_add_pad(made, gst_ghost_pad_new("src", output.get()));
  }
  return made;
}

CameraFailure messageFailure(GstMessage* message) {
  if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS) {
    return CameraFailure::passing(QStringLiteral("The video source stopped sending pictures."));
  }
  GError* raw = nullptr;
  gst_message_parse_error(message, &raw, nullptr);
  const gst::ErrorPtr error(raw);
  const QString text = error ? gst::fromUtf8(error->message) : QString();
  return CameraFailure::passing(text.isEmpty() ? QStringLiteral("The video source failed.") : text);
}

}  // namespace

struct GstVideoSource::Impl {
  explicit Impl(GstVideoSource& source) : owner(source) {}
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;
  ~Impl() { stop(); }

  void listDevices();
  void listNetworkCameras();
  CameraFailure failure(GstMessage* message) const;
  CameraFailure start(const Device& device, bool waitForPicture);
  gst::ElementPtr makeSource(const Device& device, QString& error);
  CameraFailure waitForStart(GstStateChangeReturn stateChange, bool feed);
  void stop();
  void watchRemoval(const Device& device);
  void stopRemovalWatch();
  void watchBus();
  void fail(std::uint64_t run, const CameraFailure& reason);
  void repaintPreviews();
  static GstFlowReturn onNewSample(GstAppSink* sink, gpointer self);
  static GstBusSyncReply onBusMessage(GstBus* bus, GstMessage* message, gpointer self);
  static GstBusSyncReply onMonitorMessage(GstBus* bus, GstMessage* message, gpointer self);

  GstVideoSource& owner;
  std::vector<ExtraDevice> extras;
  std::vector<Device> devices;
  std::shared_ptr<gst::FrameSlot> frames = std::make_shared<gst::FrameSlot>();
  gst::ElementPtr pipeline;  // set while the graph is active
  gst::BusPtr bus;
  std::shared_ptr<FrameFeed> openFeed;
  std::vector<NetworkCamera> networkCameras;
  std::unique_ptr<gst::NetworkCameraStream> openNetwork;  // the open network camera's source
  std::unique_ptr<gst::NetworkCameraTrial> trial;
  gst::FrameConverter grabConverter;
  std::shared_ptr<FrameBlocks> keptBlocks = std::make_shared<FrameBlocks>();
  gst::SamplePtr lastGoodSample;  // the newest frame a grab could read
  QImage lastFrame;               // the closed graph's last frame, for grabFrame
  QObject notifier;               // receives the streaming thread's repaint and failure calls
  // Numbers each graph, so a failure queued by a graph already stopped is
  // ignored; `watchedRun` is the run whose failures are reported.
  std::uint64_t run = 0;
  std::atomic<std::uint64_t> watchedRun{0};
  std::atomic<bool> repaintPending{false};
  std::vector<QPointer<VideoPreview>> previews;
  // The open device, and whether it has left the device list since.
  gst::MonitorPtr removalWatch;  // runs while a system device is open
  QString openName;
  QString openPath;
  std::shared_ptr<const bool> openPlugged;
  std::atomic<bool> openRemoved{false};
  bool keepAspect = false;
  QString placeholder;
};

GstVideoSource::GstVideoSource(std::vector<ExtraDevice> extraDevices)
    : impl_(std::make_unique<Impl>(*this)) {
  initGstreamerOnce();
  impl_->extras = std::move(extraDevices);
  impl_->listDevices();
}

void GstVideoSource::Impl::listDevices() {
  devices = systemDevices();
  for (const ExtraDevice& extra : extras) {
    if (!extra.plugged || *extra.plugged) {
      devices.push_back(
          Device{extra.name, nullptr, extra.sourceDescription, extra.feed, extra.plugged});
    }
  }
  listNetworkCameras();
}

// The network cameras always come last, after the devices of this PC.
void GstVideoSource::Impl::listNetworkCameras() {
  std::erase_if(devices, [](const Device& device) { return device.network.has_value(); });
  for (const NetworkCamera& camera : networkCameras) {
    devices.push_back(Device{camera.name, nullptr, {}, nullptr, nullptr, camera});
  }
}

CameraFailure GstVideoSource::Impl::failure(GstMessage* message) const {
  return openNetwork ? openNetwork->failure(message) : messageFailure(message);
}

GstVideoSource::~GstVideoSource() = default;

QStringList GstVideoSource::deviceNames() const {
  QStringList names;
  for (const Device& device : impl_->devices) {
    names << device.name;
  }
  return names;
}

void GstVideoSource::setNetworkCameras(const std::vector<NetworkCamera>& cameras) {
  impl_->networkCameras = cameras;
  impl_->listNetworkCameras();
}

void GstVideoSource::tryNetworkCamera(const NetworkCamera& camera,
                                      std::function<void(const CameraTrial&)> done) {
  impl_->trial.reset();  // a trial still running is dropped
  impl_->trial = std::make_unique<gst::NetworkCameraTrial>(camera, std::move(done));
}

QStringList GstVideoSource::refreshDevices() {
  impl_->listDevices();
  return deviceNames();
}

CameraFailure GstVideoSource::open(int index) { return openDevice(index, true); }

CameraFailure GstVideoSource::openInBackground(int index) { return openDevice(index, false); }

CameraFailure GstVideoSource::openDevice(int index, bool waitForPicture) {
  close();
  impl_->lastFrame = QImage();
  if (index < 0 || static_cast<std::size_t>(index) >= impl_->devices.size()) {
    return CameraFailure::passing(QStringLiteral("There is no video source number %1.").arg(index));
  }
  return impl_->start(impl_->devices[static_cast<std::size_t>(index)], waitForPicture);
}

std::uint64_t GstVideoSource::frameCount() const {
  return impl_->pipeline ? impl_->frames->frameCount() : 0;
}

bool GstVideoSource::openDeviceListed() const {
  if (!impl_->pipeline) {
    return true;
  }
  if (impl_->openPlugged && !*impl_->openPlugged) {
    return false;
  }
  return !impl_->openRemoved;
}

void GstVideoSource::close() { impl_->stop(); }

bool GstVideoSource::isActive() const { return impl_->pipeline != nullptr; }

bool GstVideoSource::grabFrame(QImage& bitmap) {
  if (gst::SamplePtr sample = impl_->frames->latest()) {
    if (impl_->grabConverter.toBitmap(sample.get(), bitmap)) {
      impl_->lastGoodSample = std::move(sample);
      return true;
    }
    // A corrupt frame from the camera: the last good one stands in for it.
    if (impl_->lastGoodSample) {
      return impl_->grabConverter.toBitmap(impl_->lastGoodSample.get(), bitmap);
    }
    return false;
  }
  if (impl_->lastFrame.isNull()) {
    return false;
  }
  bitmap = impl_->lastFrame;
  return true;
}

namespace {

// A frame's bytes and format, copied out of the device's buffer: holding
// that buffer would starve a camera that has only a few of them.
class GstDeliveredFrame final : public DeliveredFrame {
 public:
  GstDeliveredFrame(GstSample* sample, std::shared_ptr<FrameBlocks> blocks)
      : blocks_(std::move(blocks)), caps_(gst_caps_ref(gst_sample_get_caps(sample))) {
    GstMapInfo map;
    if (gst_buffer_map(gst_sample_get_buffer(sample), &map, GST_MAP_READ)) {
      bytes_ = blocks_->take(map.size);
      std::memcpy(bytes_.data(), map.data, map.size);
      gst_buffer_unmap(gst_sample_get_buffer(sample), &map);
    }
  }
  ~GstDeliveredFrame() override { blocks_->giveBack(std::move(bytes_)); }
  GstDeliveredFrame(const GstDeliveredFrame&) = delete;
  GstDeliveredFrame& operator=(const GstDeliveredFrame&) = delete;

  std::size_t byteSize() const override { return bytes_.size(); }

  // A sample that borrows the bytes, for the converter.
  gst::SamplePtr borrowedSample() const {
    GstBuffer* buffer = gst_buffer_new_wrapped_full(
        GST_MEMORY_FLAG_READONLY, const_cast<std::uint8_t*>(bytes_.data()), bytes_.size(), 0,
        bytes_.size(), nullptr, nullptr);
    gst::SamplePtr sample(gst_sample_new(buffer, caps_.get(), nullptr, nullptr));
    gst_buffer_unref(buffer);  // the sample holds its own reference
    return sample;
  }

 private:
  std::shared_ptr<FrameBlocks> blocks_;
  gst::CapsPtr caps_;
  std::vector<std::uint8_t> bytes_;
};

}  // namespace

std::shared_ptr<const DeliveredFrame> GstVideoSource::grabDelivered() {
  if (!impl_->pipeline) {
    return nullptr;
  }
  const gst::SamplePtr sample = impl_->frames->latest();
  if (!sample || !gst_sample_get_buffer(sample.get()) || !gst_sample_get_caps(sample.get())) {
    return nullptr;
  }
  return std::make_shared<GstDeliveredFrame>(sample.get(), impl_->keptBlocks);
}

bool GstVideoSource::decodeDelivered(const DeliveredFrame& frame, QImage& bitmap) {
  const auto* delivered = dynamic_cast<const GstDeliveredFrame*>(&frame);
  if (!delivered || delivered->byteSize() == 0) {
    return false;
  }
  const gst::SamplePtr sample = delivered->borrowedSample();
  return impl_->grabConverter.toBitmap(sample.get(), bitmap);
}

QWidget* GstVideoSource::createPreview(QWidget* parent) {
  auto* preview = new VideoPreview(impl_->frames, parent);
  preview->setKeepAspect(impl_->keepAspect);
  preview->setPlaceholder(impl_->placeholder);
  impl_->previews.emplace_back(preview);
  return preview;
}

void GstVideoSource::setPlaceholder(const QString& text) {
  impl_->placeholder = text;
  for (const QPointer<VideoPreview>& preview : impl_->previews) {
    if (preview) {
      preview->setPlaceholder(text);
    }
  }
}

void GstVideoSource::setKeepAspect(bool keep) {
  impl_->keepAspect = keep;
  for (const QPointer<VideoPreview>& preview : impl_->previews) {
    if (preview) {
      preview->setKeepAspect(keep);
    }
  }
}

gst::ElementPtr GstVideoSource::Impl::makeSource(const Device& device, QString& error) {
  if (device.feed) {
    openFeed = device.feed;
    return gst::FrameFeedLink::createSource(*device.feed);
  }
  if (device.network) {
    // The live picture, motion detection and snapshots watch the detection
    // stream when the camera has one; recordings keep the main address.
    openNetwork = std::make_unique<gst::NetworkCameraStream>(detectionStreamOf(*device.network));
    if (!openNetwork->source()) {
      openNetwork.reset();
      error = QStringLiteral("GStreamer's RTSP source is missing.");
      return {};
    }
    return gst::refElement(openNetwork->source());
  }
  GstElement* made = nullptr;
  if (device.device) {
    made = gst_device_create_element(device.device.get(), "source");
  } else {
    made = parseSourceBin(device.description, error);
  }
  if (!made) {
    if (error.isEmpty()) {
      error = QStringLiteral("The video source could not be created.");
    }
    return {};
  }
  return gst::ElementPtr(static_cast<GstElement*>(gst_object_ref_sink(made)));
}

CameraFailure GstVideoSource::Impl::start(const Device& device, bool waitForPicture) {
  QString error;
  const gst::ElementPtr source = makeSource(device, error);
  if (!source) {
    stop();
    return CameraFailure::passing(error);
  }
  watchRemoval(device);

  pipeline.reset(static_cast<GstElement*>(gst_object_ref_sink(gst_pipeline_new("capture"))));
  bus.reset(gst_element_get_bus(pipeline.get()));
  gst_bus_set_sync_handler(bus.get(), &Impl::onBusMessage, this, nullptr);
  const gst::NewestFrameBranch branch = gst::addNewestFrameBranch(GST_BIN(pipeline.get()));
  if (!branch.sink) {
    stop();
    return CameraFailure::passing(QStringLiteral("GStreamer's decodebin or appsink is missing."));
  }
  gst_bin_add(GST_BIN(pipeline.get()), source.get());
  GstAppSinkCallbacks callbacks{};
  callbacks.new_sample = &Impl::onNewSample;
  gst_app_sink_set_callbacks(GST_APP_SINK(branch.sink), &callbacks, this, nullptr);

  if (!gst_element_link(source.get(), branch.decode)) {
    stop();
    return CameraFailure::passing(QStringLiteral("The video source has no picture output."));
  }

  frames->setAccepting(true);
  if (openNetwork) {
    openNetwork->start();
  }
  if (!waitForPicture) {
    // Failures go to the UI thread from the first moment, as for a running
    // graph.
    watchedRun = run;
    if (gst_element_set_state(pipeline.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
      stop();
      lastFrame = QImage();
      return CameraFailure::passing(QStringLiteral("The video source could not be started."));
    }
    return {};
  }
  CameraFailure refused = waitForStart(gst_element_set_state(pipeline.get(), GST_STATE_PLAYING),
                                       device.feed != nullptr);
  if (!refused.isEmpty()) {
    stop();
    lastFrame = QImage();
    return refused;
  }
  watchBus();
  return {};
}

// A camera counts as started with its first picture: a device that another
// program holds often fails only once it is asked to stream. A feed starts
// without pictures, so for it a running graph is enough.
CameraFailure GstVideoSource::Impl::waitForStart(GstStateChangeReturn stateChange, bool feed) {
  const auto failMask = static_cast<GstMessageType>(GST_MESSAGE_ERROR | GST_MESSAGE_EOS);
  if (stateChange == GST_STATE_CHANGE_FAILURE) {
    const gst::MessagePtr message(gst_bus_pop_filtered(bus.get(), failMask));
    return message
               ? failure(message.get())
               : CameraFailure::passing(QStringLiteral("The video source could not be started."));
  }
  QElapsedTimer elapsed;
  elapsed.start();
  while (elapsed.elapsed() < kStartTimeoutMs) {
    const gst::MessagePtr message(
        gst_bus_timed_pop_filtered(bus.get(), kStartPollMs * GST_MSECOND, failMask));
    if (message) {
      return failure(message.get());
    }
    if (feed) {
      GstState state = GST_STATE_NULL;
      gst_element_get_state(pipeline.get(), &state, nullptr, 0);
      if (state >= GST_STATE_PAUSED) {
        return {};
      }
    } else if (frames->frameCount() > 0) {
      return {};
    }
  }
  if (openNetwork) {
    return openNetwork->noPicture(kStartTimeoutMs / 1000);
  }
  return CameraFailure::passing(
      QStringLiteral("The video source sent no picture within %1 s.").arg(kStartTimeoutMs / 1000));
}

void GstVideoSource::Impl::stop() {
  watchedRun = 0;
  ++run;
  stopRemovalWatch();
  if (openFeed) {
    gst::FrameFeedLink::detach(*openFeed);
  }
  openFeed.reset();
  if (openNetwork) {
    openNetwork->stop();  // ends a request under way before the graph goes
  }
  // Keep a picture of the last frame and give its buffer back before the
  // device is released: a camera's buffers belong to the device.
  const gst::SamplePtr last = frames->setAccepting(false);
  if (!last || !grabConverter.toBitmap(last.get(), lastFrame)) {
    if (lastGoodSample) {
      grabConverter.toBitmap(lastGoodSample.get(), lastFrame);
    }
  }
  lastGoodSample.reset();
  if (pipeline) {
    gst_element_set_state(pipeline.get(), GST_STATE_NULL);
  }
  if (bus) {
    gst_bus_set_sync_handler(bus.get(), nullptr, nullptr, nullptr);
  }
  bus.reset();
  pipeline.reset();
  openNetwork.reset();
  repaintPreviews();
}

// A camera that is unplugged may leave the list before, or without, its
// graph failing: a device monitor runs while a system device is open and
// notes when that device goes. Test devices say so through their flag.
void GstVideoSource::Impl::watchRemoval(const Device& device) {
  stopRemovalWatch();
  openRemoved = false;
  openPlugged = device.plugged;
  if (!device.device) {
    return;
  }
  openName = device.name;
  openPath = devicePath(device.device.get());
  removalWatch.reset(gst_device_monitor_new());
  gst_device_monitor_add_filter(removalWatch.get(), "Video/Source", nullptr);
  const gst::BusPtr monitorBus(gst_device_monitor_get_bus(removalWatch.get()));
  gst_bus_set_sync_handler(monitorBus.get(), &Impl::onMonitorMessage, this, nullptr);
  if (gst_device_monitor_start(removalWatch.get()) == 0) {
    gst_bus_set_sync_handler(monitorBus.get(), nullptr, nullptr, nullptr);
    removalWatch.reset();
  }
}

void GstVideoSource::Impl::stopRemovalWatch() {
  openPlugged.reset();
  if (!removalWatch) {
    return;
  }
  gst_device_monitor_stop(removalWatch.get());
  const gst::BusPtr monitorBus(gst_device_monitor_get_bus(removalWatch.get()));
  gst_bus_set_sync_handler(monitorBus.get(), nullptr, nullptr, nullptr);
  removalWatch.reset();
}

// The monitor's thread. Every message is ours to release.
GstBusSyncReply GstVideoSource::Impl::onMonitorMessage(GstBus* /*unused*/, GstMessage* message,
                                                       gpointer self) {
  auto* impl = static_cast<Impl*>(self);
  const gst::MessagePtr dropped(message);
  if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_DEVICE_REMOVED) {
    GstDevice* raw = nullptr;
    gst_message_parse_device_removed(message, &raw);
    const gst::DevicePtr removed(raw);
    if (removed) {
      const gst::CharPtr name(gst_device_get_display_name(removed.get()));
      if (gst::fromUtf8(name.get()) == impl->openName &&
          devicePath(removed.get()) == impl->openPath) {
        impl->openRemoved = true;
      }
    }
  }
  return GST_BUS_DROP;
}

// From here on the graph's errors reach the UI thread through the bus's
// handler, which costs nothing while all is well. One that came while the
// graph was starting is still waiting on the bus.
void GstVideoSource::Impl::watchBus() {
  watchedRun = run;
  const auto failMask = static_cast<GstMessageType>(GST_MESSAGE_ERROR | GST_MESSAGE_EOS);
  if (const gst::MessagePtr message{gst_bus_pop_filtered(bus.get(), failMask)}) {
    const CameraFailure reason = failure(message.get());
    QMetaObject::invokeMethod(
        &notifier, [this, current = run, reason] { fail(current, reason); }, Qt::QueuedConnection);
  }
}

void GstVideoSource::Impl::fail(std::uint64_t failedRun, const CameraFailure& reason) {
  if (failedRun != run || !pipeline) {
    return;  // that graph is gone already
  }
  stop();
  if (owner.onFailure) {
    owner.onFailure(reason);
  }
}

// Any thread. Only failures matter. Before the graph runs they stay on the
// bus for waitForStart; once it runs they go to the UI thread. Everything
// else is dropped so the bus holds nothing. A dropped message is ours to
// release: each one holds its element, and so the whole graph, alive.
GstBusSyncReply GstVideoSource::Impl::onBusMessage(GstBus* /*unused*/, GstMessage* message,
                                                   gpointer self) {
  auto* impl = static_cast<Impl*>(self);
  const GstMessageType type = GST_MESSAGE_TYPE(message);
  const std::uint64_t watched = impl->watchedRun;
  const bool failure = type == GST_MESSAGE_ERROR || type == GST_MESSAGE_EOS;
  if (failure && watched == 0) {
    return GST_BUS_PASS;
  }
  const gst::MessagePtr dropped(message);
  if (failure) {
    const CameraFailure reason = impl->failure(message);
    QMetaObject::invokeMethod(
        &impl->notifier, [impl, watched, reason] { impl->fail(watched, reason); },
        Qt::QueuedConnection);
  }
  return GST_BUS_DROP;
}

void GstVideoSource::Impl::repaintPreviews() {
  repaintPending = false;
  std::erase_if(previews, [](const QPointer<VideoPreview>& preview) { return preview == nullptr; });
  for (const QPointer<VideoPreview>& preview : previews) {
    if (preview->isShowing()) {
      preview->update();
    }
  }
}

// Streaming thread: no copy here, only a reference swapped into the slot and
// at most one repaint waiting on the UI thread.
GstFlowReturn GstVideoSource::Impl::onNewSample(GstAppSink* sink, gpointer self) {
  auto* impl = static_cast<Impl*>(self);
  gst::SamplePtr sample(gst_app_sink_pull_sample(sink));
  if (!sample) {
    return GST_FLOW_OK;
  }
  if (impl->frames->store(std::move(sample)) && !impl->repaintPending.exchange(true)) {
    QMetaObject::invokeMethod(
        &impl->notifier, [impl] { impl->repaintPreviews(); }, Qt::QueuedConnection);
  }
  return GST_FLOW_OK;
}

}  // namespace vigilor

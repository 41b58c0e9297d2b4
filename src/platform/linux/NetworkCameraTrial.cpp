/*
 * Opens one camera on a pipeline of its own and polls it every 50 ms from a QTimer. Polling stops
 * at the first of these: an error or end of stream on the bus, a sample in the appsink, or 8000 ms
 * of polls. Each outcome goes through finish(), which stops the graph before handing the result to
 * done_, at most once.
 */
#include "NetworkCameraTrial.h"

#include "GstFrameConverter.h"
#include "GstNewestFrameBranch.h"

#include <gst/app/gstappsink.h>

namespace vigilor::gst {

namespace {

constexpr int kPollMs = 50;

}  // namespace

NetworkCameraTrial::NetworkCameraTrial(const NetworkCamera& camera,
                                       std::function<void(const VideoSource::CameraTrial&)> done)
    : done_(std::move(done)), stream_(camera) {
  QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
  pipeline_.reset(static_cast<GstElement*>(gst_object_ref_sink(gst_pipeline_new("trial"))));
  const NewestFrameBranch branch = addNewestFrameBranch(GST_BIN(pipeline_.get()));
  sink_ = branch.sink;
  if (!stream_.source() || !sink_) {
    pipeline_.reset();
    sink_ = nullptr;
    // Reported from the event loop, as every other result is.
    QTimer::singleShot(0, &timer_, [this] {
      finish({{}, {}, QStringLiteral("GStreamer's network camera elements are missing.")});
    });
    return;
  }
  gst_bin_add(GST_BIN(pipeline_.get()), stream_.source());
  gst_element_link(stream_.source(), branch.decode);
  gst_element_set_state(pipeline_.get(), GST_STATE_PLAYING);
  stream_.start();
  timer_.start(kPollMs);
}

NetworkCameraTrial::~NetworkCameraTrial() { stopGraph(); }

void NetworkCameraTrial::stopGraph() {
  timer_.stop();
  stream_.stop();
  if (pipeline_) {
    gst_element_set_state(pipeline_.get(), GST_STATE_NULL);
    pipeline_.reset();
    sink_ = nullptr;
  }
}

void NetworkCameraTrial::poll() {
  // Time is counted in polls rather than read from a clock: 160 polls of 50 ms reach kTimeoutMs.
  elapsedMs_ += kPollMs;
  const BusPtr bus(gst_element_get_bus(pipeline_.get()));
  const auto failMask = static_cast<GstMessageType>(GST_MESSAGE_ERROR | GST_MESSAGE_EOS);
  // Errors and end of stream are checked before any sample, so a failure already posted wins. The
  // sample pull below does not wait.
  if (const MessagePtr message{gst_bus_pop_filtered(bus.get(), failMask)}) {
    finish({{},
            stream_.codec(),
            stream_.describeFailure(message.get()),
            stream_.untrustedCertificate()});
    return;
  }
  if (const SamplePtr sample{gst_app_sink_try_pull_sample(GST_APP_SINK(sink_), 0)}) {
    VideoSource::CameraTrial result{{}, stream_.codec(), {}};
    FrameConverter converter;
    if (!converter.toBitmap(sample.get(), result.picture)) {
      result.error = QStringLiteral("The camera \"%1\" sent a picture that cannot be read.")
                         .arg(stream_.camera().name);
    }
    finish(result);
    return;
  }
  if (elapsedMs_ >= kTimeoutMs) {
    finish({{}, stream_.codec(), stream_.noPictureText(kTimeoutMs / 1000)});
  }
}

void NetworkCameraTrial::finish(const VideoSource::CameraTrial& result) {
  stopGraph();
  // The call may start the next trial, which destroys this one: nothing of
  // this object is touched after it.
  const auto done = std::move(done_);
  done_ = nullptr;
  if (done) {
    done(result);
  }
}

}  // namespace vigilor::gst

#include "NetworkCameraTrial.h"

#include "GstFrameConverter.h"

#include <gst/app/gstappsink.h>

namespace vigilor::gst {

namespace {

constexpr int kPollMs = 50;

// decodebin hands on the decoded picture or, for JPEG, the picture as sent.
void linkDecoded(GstElement* /*unused*/, GstPad* pad, gpointer sink) {
  GstPad* sinkPad = gst_element_get_static_pad(static_cast<GstElement*>(sink), "sink");
  if (!gst_pad_is_linked(sinkPad)) {
    gst_pad_link(pad, sinkPad);
  }
  gst_object_unref(sinkPad);
}

}  // namespace

NetworkCameraTrial::NetworkCameraTrial(const NetworkCamera& camera,
                                       std::function<void(const VideoSource::CameraTrial&)> done)
    : done_(std::move(done)), stream_(camera) {
  QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
  GstElement* decode = gst_element_factory_make("decodebin", nullptr);
  sink_ = gst_element_factory_make("appsink", nullptr);
  if (!stream_.source() || !decode || !sink_) {
    for (GstElement* made : {decode, sink_}) {
      if (made) {
        gst_object_unref(gst_object_ref_sink(made));
      }
    }
    sink_ = nullptr;
    // Reported from the event loop, as every other result is.
    QTimer::singleShot(0, &timer_, [this] {
      finish({{}, {}, QStringLiteral("GStreamer's network camera elements are missing.")});
    });
    return;
  }
  pipeline_.reset(static_cast<GstElement*>(gst_object_ref_sink(gst_pipeline_new("trial"))));
  gst_bin_add_many(GST_BIN(pipeline_.get()), stream_.source(), decode, sink_, nullptr);
  const CapsPtr kept(gst_caps_from_string("video/x-raw; image/jpeg"));
  g_object_set(decode, "caps", kept.get(), nullptr);
  g_object_set(sink_, "caps", kept.get(), "drop", TRUE, "max-buffers", 1, "sync", FALSE, nullptr);
  g_signal_connect(decode, "pad-added", G_CALLBACK(linkDecoded), sink_);
  gst_element_link(stream_.source(), decode);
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
  elapsedMs_ += kPollMs;
  const BusPtr bus(gst_element_get_bus(pipeline_.get()));
  const auto failMask = static_cast<GstMessageType>(GST_MESSAGE_ERROR | GST_MESSAGE_EOS);
  if (const MessagePtr message{gst_bus_pop_filtered(bus.get(), failMask)}) {
    finish({{}, stream_.codec(), stream_.describeFailure(message.get())});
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

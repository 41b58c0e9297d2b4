#pragma once

#include "GstHandles.h"
#include "NetworkCamera.h"
#include "NetworkCameraStream.h"
#include "VideoSource.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

namespace vigilor::gst {

// The camera dialog's "Try": one network camera opened on its own graph,
// apart from the one that watches, until its first picture or its first
// failure. The result reaches `done` on the UI thread; destroying the trial
// before then stops it without a call.
class NetworkCameraTrial {
 public:
  static constexpr int kTimeoutMs = 8000;

  NetworkCameraTrial(const NetworkCamera& camera,
                     std::function<void(const VideoSource::CameraTrial&)> done);
  ~NetworkCameraTrial();
  NetworkCameraTrial(const NetworkCameraTrial&) = delete;
  NetworkCameraTrial& operator=(const NetworkCameraTrial&) = delete;

 private:
  void poll();
  void finish(const VideoSource::CameraTrial& result);
  void stopGraph();

  std::function<void(const VideoSource::CameraTrial&)> done_;
  NetworkCameraStream stream_;
  ElementPtr pipeline_;
  GstElement* sink_ = nullptr;  // owned by the pipeline
  QTimer timer_;
  int elapsedMs_ = 0;
};

}  // namespace vigilor::gst

#pragma once

#include "CameraStreamRecorder.h"

#include <memory>

namespace vigilor {

// CameraStreamRecorder on GStreamer: the camera's stream is unpacked and
// parsed (`parsebin`), never decoded, into whole pictures of H.264 (avc) or
// H.265 (hvc1), timed by the camera's RTP clock rather than by their
// arrival; the newest are kept in a ring and, while writing, handed on to
// `appsrc ! mp4mux ! appsink` with the file's own times. A connection
// that fails is built again every two seconds by a timer on the UI thread.
class GstCameraStreamRecorder final : public CameraStreamRecorder {
 public:
  GstCameraStreamRecorder();
  ~GstCameraStreamRecorder() override;
  GstCameraStreamRecorder(const GstCameraStreamRecorder&) = delete;
  GstCameraStreamRecorder& operator=(const GstCameraStreamRecorder&) = delete;

  void watch(const NetworkCamera& camera, int keepSeconds) override;
  void stopWatching() override;
  bool watching() const override;
  QString openFile(const QString& path) override;
  void startWriting() override;
  void stopWriting() override;
  QString closeFile() override;
  bool fileOpen() const override;
  Progress progress() override;

 private:
  // GStreamer's types stay out of this header: everything the streaming
  // threads share lives in the source file.
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vigilor

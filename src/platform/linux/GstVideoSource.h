#pragma once

#include "FrameFeed.h"
#include "VideoSource.h"

#include <QString>

#include <memory>
#include <vector>

namespace vigilor {

// The capture devices and graph on GStreamer. Devices are the system's video
// sources (V4L2, PipeWire, libcamera: whatever providers are installed),
// sorted by name so the list keeps its order between runs, followed by the
// extra devices the program's entry adds (none in the shipped program), then
// the network cameras.
//
// Opening device i runs `source ! decodebin ! appsink`, which keeps the
// newest frame as the device delivers it (raw in its own format, or
// Motion-JPEG still compressed) in its own frame size. Grabs convert it to
// BGR, and each preview makes its own picture at the size it shows.
class GstVideoSource : public VideoSource {
 public:
  // A device that is not hardware: either a GStreamer source description
  // ("videotestsrc is-live=true ! video/x-raw,width=320,height=240") or,
  // when `feed` is set, pictures pushed through that feed. While `plugged`
  // is set and false, the device is left out of the list, as an unplugged
  // camera is; refreshDevices() reads it again.
  struct ExtraDevice {
    QString name;
    QString sourceDescription;
    std::shared_ptr<FrameFeed> feed;
    std::shared_ptr<const bool> plugged{};
  };

  // How long open() waits for the first picture (or, for a feed, for the
  // graph to run) before it gives up.
  static constexpr int kStartTimeoutMs = 8000;

  explicit GstVideoSource(std::vector<ExtraDevice> extraDevices = {});
  ~GstVideoSource() override;
  GstVideoSource(const GstVideoSource&) = delete;
  GstVideoSource& operator=(const GstVideoSource&) = delete;

  QStringList deviceNames() const override;
  QStringList refreshDevices() override;
  void setNetworkCameras(const std::vector<NetworkCamera>& cameras) override;
  void tryNetworkCamera(const NetworkCamera& camera,
                        std::function<void(const CameraTrial&)> done) override;
  CameraFailure open(int index) override;
  CameraFailure openInBackground(int index) override;
  void close() override;
  bool isActive() const override;
  // After close() or a failure this keeps returning the graph's last frame,
  // as the grabber keeps its last copy; open() forgets it.
  bool grabFrame(QImage& bitmap) override;
  std::shared_ptr<const DeliveredFrame> grabDelivered() override;
  bool decodeDelivered(const DeliveredFrame& frame, QImage& bitmap) override;
  std::uint64_t frameCount() const override;
  bool openDeviceListed() const override;
  QWidget* createPreview(QWidget* parent) override;
  void setKeepAspect(bool keep) override;
  void setPlaceholder(const QString& text) override;

 private:
  CameraFailure openDevice(int index, bool waitForPicture);

  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vigilor

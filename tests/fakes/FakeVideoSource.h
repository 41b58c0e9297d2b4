#pragma once

#include "VideoSource.h"

#include <QImage>
#include <QStringList>
#include <QWidget>

#include <memory>

namespace vigilor::test {

// A camera whose picture the test sets. Before a frame is set, grabbing
// fails and leaves the bitmap alone, like a source that has not delivered
// its first frame yet.
class FakeVideoSource final : public VideoSource {
 public:
  struct PictureFrame final : DeliveredFrame {
    explicit PictureFrame(QImage p) : picture(std::move(p)) {}
    std::size_t byteSize() const override {
      return static_cast<std::size_t>(picture.sizeInBytes());
    }
    QImage picture;
  };

  QStringList deviceNames() const override { return names + cameraNames(); }
  QStringList refreshDevices() override {
    ++refreshes;
    return deviceNames();
  }
  void setNetworkCameras(const std::vector<NetworkCamera>& cameras) override {
    networkCameras = cameras;
  }
  void tryNetworkCamera(const NetworkCamera& camera,
                        std::function<void(const CameraTrial&)> done) override {
    tried.push_back(camera);
    done(trialResult);
  }
  QStringList cameraNames() const {
    QStringList cameraList;
    for (const NetworkCamera& camera : networkCameras) {
      cameraList << camera.name;
    }
    return cameraList;
  }
  CameraFailure open(int index) override {
    openedIndex = index;
    if (!openError.isEmpty()) {
      return openError;
    }
    active = true;
    frames = 0;
    return {};
  }
  CameraFailure openInBackground(int index) override { return open(index); }
  void close() override { active = false; }
  bool isActive() const override { return active; }
  bool grabFrame(QImage& bitmap) override {
    ++grabCount;
    if (frame.isNull()) {
      return false;
    }
    bitmap = frame.convertToFormat(QImage::Format_BGR888);
    return true;
  }
  std::shared_ptr<const DeliveredFrame> grabDelivered() override {
    if (!active || frame.isNull()) {
      return nullptr;
    }
    return std::make_shared<PictureFrame>(frame.convertToFormat(QImage::Format_BGR888));
  }
  bool decodeDelivered(const DeliveredFrame& delivered, QImage& bitmap) override {
    const auto* picture = dynamic_cast<const PictureFrame*>(&delivered);
    if (!picture) {
      return false;
    }
    bitmap = picture->picture;
    return true;
  }
  std::uint64_t frameCount() const override { return active ? frames : 0; }
  bool openDeviceListed() const override { return !active || listed; }
  QWidget* createPreview(QWidget* parent) override { return new QWidget(parent); }
  void setKeepAspect(bool keep) override { keepAspect = keep; }
  void setPlaceholder(const QString& text) override { placeholder = text; }

  QImage frame;  // what the next grab returns; null for "no frame yet"
  QStringList names{QStringLiteral("Test camera")};
  std::uint64_t frames = 0;  // pictures delivered since the last open
  CameraFailure openError;   // what open() fails with; empty to succeed
  int openedIndex = -1;
  int refreshes = 0;
  bool listed = true;  // the open device is still in the system's list
  bool active = false;
  bool keepAspect = false;
  QString placeholder;
  int grabCount = 0;
  std::vector<NetworkCamera> networkCameras;
  std::vector<NetworkCamera> tried;
  CameraTrial trialResult;  // what tryNetworkCamera reports
};

}  // namespace vigilor::test

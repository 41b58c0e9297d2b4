#pragma once

#include "CameraFailure.h"
#include "DeliveredFrame.h"
#include "NetworkCamera.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace vigilor {

// The capture devices and the one running capture graph. The device list is
// enumerated when the object is made and keeps its order until someone asks
// for it anew with refreshDevices(). Frames arrive on streaming threads;
// everything here is called, and every callback delivered, on the UI thread.
class VideoSource {
 public:
  virtual ~VideoSource() = default;

  // What a camera tried on its own sent first.
  struct CameraTrial {
    QImage picture;  // empty when the camera failed
    QString codec;   // what the camera sends ("H.264", "Motion-JPEG", ...)
    QString error;   // why it failed; empty when a picture came
    // When it failed because its certificate is not trusted: the
    // certificate's SHA-256 fingerprint.
    QString untrustedCertificate{};
  };

  // The system's devices, then the network cameras by their names.
  virtual QStringList deviceNames() const = 0;
  // The network cameras listed after the devices, replacing those listed
  // before; the open graph, if any, runs on.
  virtual void setNetworkCameras(const std::vector<NetworkCamera>& cameras) = 0;
  // Opens `camera` once on its own, beside the open graph, and hands its
  // first picture, or the reason it failed, to `done` on the UI thread. A
  // trial still running when the next one starts, or when the source is
  // destroyed, is dropped without a call.
  virtual void tryNetworkCamera(const NetworkCamera& camera,
                                std::function<void(const CameraTrial&)> done) = 0;

  // Enumerates the devices again (a camera may have been unplugged, or come
  // back under another index) and returns the new list, which deviceNames()
  // and the indexes of open() follow from now on.
  virtual QStringList refreshDevices() = 0;

  // Builds and runs the graph for device `index`, feeding the preview and the
  // latest-frame slot. On failure the graph is left inactive and the reason
  // is returned; an empty one means success.
  virtual CameraFailure open(int index) = 0;
  // Like open(), but returns as soon as the graph runs, without waiting for
  // its first picture, so the window never stalls on a camera that is slow to
  // come back. A later failure reaches onFailure; frameCount() tells when
  // pictures flow.
  virtual CameraFailure openInBackground(int index) = 0;
  // Stops the graph and releases the device; the preview turns black.
  virtual void close() = 0;
  virtual bool isActive() const = 0;

  // Copies the latest frame into `bitmap` as Format_BGR888 of the frame's
  // size. Returns false, leaving `bitmap` as it was, before the first frame.
  virtual bool grabFrame(QImage& bitmap) = 0;
  // The latest frame as delivered, copied out of the device's buffers so it
  // may be kept; null while closed or before the first frame.
  virtual std::shared_ptr<const DeliveredFrame> grabDelivered() = 0;
  // Turns a frame from grabDelivered() into Format_BGR888 of its size.
  // False, leaving `bitmap` as it was, when the frame cannot be read.
  virtual bool decodeDelivered(const DeliveredFrame& frame, QImage& bitmap) = 0;
  // Pictures the open graph has delivered since it was opened; 0 while
  // closed. A count that stops moving is a camera that stalled.
  virtual std::uint64_t frameCount() const = 0;
  // False once the open device has left the system's device list (it was
  // unplugged), even while its graph has not failed; true while closed.
  virtual bool openDeviceListed() const = 0;

  // The widget that shows the live picture (black while inactive), made once
  // and owned by `parent`.
  virtual QWidget* createPreview(QWidget* parent) = 0;
  // Keep the source's aspect ratio inside the preview, or stretch to fill it.
  // Applies at once, also while running.
  virtual void setKeepAspect(bool keep) = 0;
  // What the preview says, centred on its black, while it has no picture:
  // how to open a camera, or which one is awaited. Lines split at "\n".
  virtual void setPlaceholder(const QString& text) = 0;

  // Called once when a running graph fails (device unplugged, stream error);
  // the graph is already inactive when it runs.
  std::function<void(const CameraFailure& reason)> onFailure;
};

}  // namespace vigilor

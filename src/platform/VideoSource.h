#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace vigilor {

// The capture devices and the one running capture graph. The device list is
// enumerated once, when the object is made, and keeps its order for the run.
// Frames arrive on streaming threads; everything here is called, and every
// callback delivered, on the UI thread.
class VideoSource {
 public:
  virtual ~VideoSource() = default;

  virtual QStringList deviceNames() const = 0;

  // Builds and runs the graph for device `index`, feeding the preview and the
  // latest-frame slot. On failure the graph is left inactive and the reason
  // is returned; an empty text means success.
  virtual QString open(int index) = 0;
  // Stops the graph and releases the device; the preview turns black.
  virtual void close() = 0;
  virtual bool isActive() const = 0;

  // Copies the latest frame into `bitmap` as Format_BGR888 of the frame's
  // size. Returns false, leaving `bitmap` as it was, before the first frame.
  virtual bool grabFrame(QImage& bitmap) = 0;

  // The widget that shows the live picture (black while inactive), made once
  // and owned by `parent`.
  virtual QWidget* createPreview(QWidget* parent) = 0;
  // Keep the source's aspect ratio inside the preview, or stretch to fill it.
  // Applies at once, also while running.
  virtual void setKeepAspect(bool keep) = 0;

  // Called once when a running graph fails (device unplugged, stream error);
  // the graph is already inactive when it runs.
  std::function<void(const QString& reason)> onFailure;
};

}  // namespace vigilor

#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace vigilor {

// What the camera watch asks of the main window.
class CameraWatchView {
 public:
  virtual ~CameraWatchView() = default;

  // The camera was lost at `at` and the watch now waits for it: the window
  // says so, stops the motion ticks and closes what needs a picture.
  virtual void cameraLost(const QDateTime& at, const QString& statusText) = 0;
  // Pictures flow again: the window goes on watching from a fresh reference.
  virtual void cameraBack(const QDateTime& at, std::int64_t lostSeconds,
                          const QString& statusText) = 0;
  // The device list was read again; `selected` is the watched camera's new
  // index, -1 while it is not plugged in.
  virtual void showDevices(const QStringList& names, int selected) = 0;
  // An attempt to reopen the awaited camera failed: the status bar says
  // since when it is awaited and why this attempt failed.
  virtual void showWaiting(const QString& statusText) = 0;
  // A failure that waiting cannot mend, told once in a box while the wait
  // goes on.
  virtual void tellLastingFailure(const QString& text) = 0;
  // Reconnecting was switched off while the camera was lost: the window
  // handles the loss as it does without reconnecting.
  virtual void cameraGivenUp() = 0;
};

}  // namespace vigilor

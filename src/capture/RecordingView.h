#pragma once

#include <QPoint>
#include <QString>

namespace vigilor {

// What the recorder and the recording control show in the main window.
class RecordingView {
 public:
  virtual ~RecordingView() = default;

  // btnVideo's picture and hint.
  virtual void showMotionVideoSwitch(bool armed) = 0;
  // btnManualVideo's caption ("Video" or "Stop"), which also says which way
  // the next click goes.
  virtual QString manualVideoCaption() const = 0;
  virtual void setManualVideoCaption(const QString& caption) = 0;
  // Label2: "RECORDING" in red or "PAUSED" in grey; hidden when idle.
  virtual void showRecordingLabel(bool paused) = 0;
  virtual void hideRecordingLabel() = 0;
  // btnPause: the "play" picture while paused, else "pause".
  virtual void showPausePicture(bool paused) = 0;
  // Status panel 1 and the frame counter Panel7.
  virtual void showRecordedLength(const QString& text) = 0;
  virtual void showFrameCount(const QString& text) = 0;
  // A newly chosen video file name, for the configuration dialog's edit,
  // which always shows it.
  virtual void showVideoFile(const QString& path) = 0;
  // The main window's top-left corner on the screen, for placing boxes.
  virtual QPoint windowTopLeft() const = 0;
};

}  // namespace vigilor

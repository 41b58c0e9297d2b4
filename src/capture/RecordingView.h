#pragma once

#include <QPoint>
#include <QString>

namespace vigilor {

// What the recorder and the recording control show in the main window.
class RecordingView {
 public:
  virtual ~RecordingView() = default;

  // The motion video switch's picture and hint.
  virtual void showMotionVideoSwitch(bool armed) = 0;
  // The manual video button's caption ("Video" or "Stop"), which also says which way
  // the next click goes.
  virtual QString manualVideoCaption() const = 0;
  virtual void setManualVideoCaption(const QString& caption) = 0;
  // The recording label: "RECORDING" in red or "PAUSED" in grey; hidden when idle.
  virtual void showRecordingLabel(bool paused) = 0;
  virtual void hideRecordingLabel() = 0;
  // The pause button: the "play" picture while paused, else "pause".
  virtual void showPausePicture(bool paused) = 0;
  // The recorded length in the status bar, and the frame counter.
  virtual void showRecordedLength(const QString& text) = 0;
  virtual void showFrameCount(const QString& text) = 0;
  // Status panel 0: the clip being written, or a notice.
  virtual void showStatusText(const QString& text) = 0;
  // A newly chosen video file name, for the configuration dialog's edit,
  // which always shows it.
  virtual void showVideoFile(const QString& path) = 0;
  // AskCodec as the compression dialog's box left it, for the configuration
  // dialog's box, which shows it and would otherwise put it back.
  virtual void showAskCodec(bool ask) = 0;
  // The main window's top-left corner on the screen, for placing boxes.
  virtual QPoint windowTopLeft() const = 0;
};

}  // namespace vigilor

#pragma once

#include "MainWindowUi.h"
#include "RecordingView.h"

#include <functional>

namespace vigilor {

// The recording's part of the main window: the video switch, the manual
// Video button, the pause button, the RECORDING label, status panel 1 and
// the frame counter.
class MainWindowRecordingView final : public RecordingView {
 public:
  MainWindowRecordingView(const MainWindowUi& widgets, const QWidget& window,
                          std::function<void(bool)> showVideoSwitch,
                          std::function<void(const QString&)> showVideoFile,
                          std::function<void(bool)> showAskCodec);

  void showMotionVideoSwitch(bool armed) override { showVideoSwitch_(armed); }
  QString manualVideoCaption() const override;
  void setManualVideoCaption(const QString& caption) override;
  void showRecordingLabel(bool paused) override;
  void hideRecordingLabel() override;
  void showPausePicture(bool paused) override;
  void showRecordedLength(const QString& text) override;
  void showFrameCount(const QString& text) override;
  void showStatusText(const QString& text) override;
  void showVideoFile(const QString& path) override { showVideoFile_(path); }
  void showAskCodec(bool ask) override { showAskCodec_(ask); }
  QPoint windowTopLeft() const override;

 private:
  const MainWindowUi& w_;
  const QWidget& window_;
  std::function<void(bool)> showVideoSwitch_;
  std::function<void(const QString&)> showVideoFile_;
  std::function<void(bool)> showAskCodec_;
};

}  // namespace vigilor

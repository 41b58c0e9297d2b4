/*
 * Implements the recording view over the main window's widgets. Each method reads or writes one
 * widget through the MainWindowUi reference, so the recording control can change captions, labels,
 * pictures and status text without knowing the window. The switch, file and codec calls are passed
 * on to callbacks given at construction.
 */
#include "MainWindowRecordingView.h"

#include "ButtonPictures.h"

namespace vigilor {

// The widgets and the window are held by reference, so both must outlive this view; the three
// callbacks are moved in and only called, never replaced.
MainWindowRecordingView::MainWindowRecordingView(const MainWindowUi& widgets, const QWidget& window,
                                                 std::function<void(bool)> showVideoSwitch,
                                                 std::function<void(const QString&)> showVideoFile,
                                                 std::function<void(bool)> showAskCodec)
    : w_(widgets),
      window_(window),
      showVideoSwitch_(std::move(showVideoSwitch)),
      showVideoFile_(std::move(showVideoFile)),
      showAskCodec_(std::move(showAskCodec)) {}

QString MainWindowRecordingView::manualVideoCaption() const { return w_.manualVideoButton->text(); }

void MainWindowRecordingView::setManualVideoCaption(const QString& caption) {
  w_.manualVideoButton->setText(caption);
}

void MainWindowRecordingView::showRecordingLabel(bool paused) {
  w_.recordingLabel->setText(paused ? QStringLiteral("PAUSED") : QStringLiteral("RECORDING"));
  // The style sheet is set on every call, so it replaces the plain red set at setup: grey while
  // paused, red again once recording resumes.
  w_.recordingLabel->setStyleSheet(paused ? QStringLiteral("color: rgb(128, 128, 128)")
                                          : QStringLiteral("color: rgb(255, 0, 0)"));
  w_.recordingLabel->show();
}

void MainWindowRecordingView::hideRecordingLabel() { w_.recordingLabel->hide(); }

void MainWindowRecordingView::showPausePicture(bool paused) {
  // The button shows what a click will do, play while paused and pause while recording; the
  // "picture" property keeps that name so the shown picture can be read back.
  const QString picture = paused ? QStringLiteral("play") : QStringLiteral("pause");
  w_.pauseButton->setIcon(ButtonPicture(picture, 20));
  w_.pauseButton->setProperty("picture", picture);
}

void MainWindowRecordingView::showRecordedLength(const QString& text) {
  w_.statusRecordedLength->setText(text);
}

void MainWindowRecordingView::showFrameCount(const QString& text) {
  w_.frameCounter->setText(text);
}

// The top-level window's position, not the preview's; for a top-level widget pos() is the frame's
// top-left on the screen.
QPoint MainWindowRecordingView::windowTopLeft() const { return window_.pos(); }

// Writes the status bar's path label, which other code may also write, so the last writer's text
// is what shows.
void MainWindowRecordingView::showStatusText(const QString& text) { w_.statusPath->setText(text); }

}  // namespace vigilor

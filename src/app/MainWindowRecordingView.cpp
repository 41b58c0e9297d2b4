#include "MainWindowRecordingView.h"

#include "ButtonPictures.h"

namespace vigilor {

MainWindowRecordingView::MainWindowRecordingView(const MainWindowUi& widgets, const QWidget& window,
                                                 std::function<void(bool)> showVideoSwitch,
                                                 std::function<void(const QString&)> showVideoFile)
    : w_(widgets),
      window_(window),
      showVideoSwitch_(std::move(showVideoSwitch)),
      showVideoFile_(std::move(showVideoFile)) {}

QString MainWindowRecordingView::manualVideoCaption() const { return w_.btnManualVideo->text(); }

void MainWindowRecordingView::setManualVideoCaption(const QString& caption) {
  w_.btnManualVideo->setText(caption);
}

void MainWindowRecordingView::showRecordingLabel(bool paused) {
  w_.Label2->setText(paused ? QStringLiteral("PAUSED") : QStringLiteral("RECORDING"));
  w_.Label2->setStyleSheet(paused ? QStringLiteral("color: rgb(128, 128, 128)")
                                  : QStringLiteral("color: rgb(255, 0, 0)"));
  w_.Label2->show();
}

void MainWindowRecordingView::hideRecordingLabel() { w_.Label2->hide(); }

void MainWindowRecordingView::showPausePicture(bool paused) {
  const QString picture = paused ? QStringLiteral("play") : QStringLiteral("pause");
  w_.btnPause->setIcon(ButtonPicture(picture, 20));
  w_.btnPause->setProperty("picture", picture);
}

void MainWindowRecordingView::showRecordedLength(const QString& text) {
  w_.statusPanel1->setText(text);
}

void MainWindowRecordingView::showFrameCount(const QString& text) { w_.Panel7->setText(text); }

QPoint MainWindowRecordingView::windowTopLeft() const { return window_.pos(); }

}  // namespace vigilor

#pragma once

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

class QMainWindow;

namespace vigilor {

class IndicatorSquare;
class VideoSource;

// The main window's widgets and menus, built in one place so the window class
// itself only wires them to its handlers. Positions follow the window's
// design size; relayout() keeps the anchored ones in place when it grows.
struct MainWindowUi {
  void setup(QMainWindow* window, VideoSource& video);
  void relayout();

  QWidget* central = nullptr;
  QFrame* toolbar = nullptr;
  QToolButton* sourceButton = nullptr;
  QToolButton* configButton = nullptr;
  QToolButton* motionButton = nullptr;
  QToolButton* snapshotButton = nullptr;
  QToolButton* videoButton = nullptr;
  QToolButton* emailButton = nullptr;
  QToolButton* alarmButton = nullptr;
  IndicatorSquare* motionIndicator = nullptr;

  QFrame* previewFrame = nullptr;
  QWidget* preview = nullptr;

  QFrame* sourcePanel = nullptr;
  QListWidget* sourceList = nullptr;
  QPushButton* addCameraButton = nullptr;
  QPushButton* editCameraButton = nullptr;
  QPushButton* removeCameraButton = nullptr;
  QCheckBox* openAtStartCheck = nullptr;
  QCheckBox* reconnectCheck = nullptr;
  QCheckBox* keepAspectCheck = nullptr;
  QPushButton* sourceOkButton = nullptr;

  QFrame* manualPanel = nullptr;
  QPushButton* manualSnapshotButton = nullptr;
  QPushButton* manualVideoButton = nullptr;
  QToolButton* pauseButton = nullptr;
  QLabel* recordingLabel = nullptr;
  QLabel* frameCounter = nullptr;

  QLabel* statusPath = nullptr;
  QLabel* statusRecordedLength = nullptr;
  QLabel* statusSchedule = nullptr;  // shown while a schedule switches detection

  QMenu* fileMenu = nullptr;
  QAction* videoSourceAction = nullptr;
  QAction* snapshotFileAction = nullptr;
  QAction* videoFileAction = nullptr;
  QAction* browseImagesAction = nullptr;
  QAction* browseVideosAction = nullptr;
  QAction* exitAction = nullptr;
  QMenu* configureMenu = nullptr;
  QAction* configureMotionAction = nullptr;
  QAction* configureSnapshotAction = nullptr;
  QAction* configureVideoAction = nullptr;
  QAction* configureOverlaysAction = nullptr;
  QMenu* emailMenu = nullptr;
  QAction* emailMessageAction = nullptr;
  QAction* emailServerAction = nullptr;
  QAction* configureFtpAction = nullptr;
  QAction* configureExtrasAction = nullptr;
  QMenu* helpMenu = nullptr;
  QAction* helpAction = nullptr;
  QAction* aboutAction = nullptr;
};

}  // namespace vigilor

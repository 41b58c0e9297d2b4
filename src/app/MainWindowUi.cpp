/*
 * Builds the main window's widgets, status-bar labels and menus at fixed pixel positions, then
 * keeps the anchored ones sized to the central widget. setup must run before relayout, because
 * relayout dereferences central, toolbar, previewFrame, preview, manualPanel, sourcePanel and
 * frameCounter. The preview widget is made by the video source, so this code only places it. Every
 * widget gets a parent, so Qt deletes it with the window; the struct's pointers do not own
 * anything.
 */
#include "MainWindowUi.h"

#include "ButtonPictures.h"
#include "IndicatorSquare.h"
#include "VideoSource.h"

#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>

namespace vigilor {

namespace {

// The central widget's smallest size, which keeps relayout's sizes positive: at 335×369 the
// preview frame is 324 wide and 369−44−81 = 244 high.
constexpr int kDesignWidth = 335;
constexpr int kDesignHeight = 369;

// Frame style Panel with the given shadow; a line width of 0, as the source panel uses, leaves no
// visible border.
QFrame* makePanel(QWidget* parent, QFrame::Shadow shadow, int lineWidth = 1) {
  auto* panel = new QFrame(parent);
  panel->setFrameStyle(QFrame::Panel | shadow);
  panel->setLineWidth(lineWidth);
  return panel;
}

// Toolbar buttons are 32-pixel squares with 26-pixel pictures, drawn flat until the pointer is
// over them because of autoRaise.
QToolButton* makeSpeedButton(QWidget* parent, int x, int y, const QString& picture,
                             const QString& hint) {
  auto* button = new QToolButton(parent);
  button->setGeometry(x, y, 32, 32);
  button->setAutoRaise(true);
  button->setIconSize(QSize(26, 26));
  button->setIcon(ButtonPicture(picture, 26));
  button->setToolTip(hint);
  return button;
}

// A 3-pixel-wide sunken panel serves as a vertical divider between groups of toolbar buttons.
QFrame* makeSeparator(QWidget* parent, int x, int y) {
  auto* separator = makePanel(parent, QFrame::Sunken);
  separator->setGeometry(x, y, 3, 34);
  return separator;
}

}  // namespace

void MainWindowUi::setup(QMainWindow* window, VideoSource& video) {
  // Set on the window, this 11-pixel Arial becomes the font of every child built below unless a
  // widget sets its own, as the recording label does with Courier New.
  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(11);
  window->setFont(font);

  central = new QWidget(window);
  central->setMinimumSize(kDesignWidth, kDesignHeight);
  window->setCentralWidget(central);

  toolbar = makePanel(central, QFrame::Sunken);
  sourceButton = makeSpeedButton(toolbar, 8, 4, QStringLiteral("SOURCE"),
                                 QStringLiteral("Select video source"));
  configButton = makeSpeedButton(toolbar, 40, 4, QStringLiteral("CONFIG"),
                                 QStringLiteral("Configure filenames, email & ftp server, etc"));
  makeSeparator(toolbar, 80, 4);
  motionButton = makeSpeedButton(toolbar, 92, 4, QStringLiteral("MOTION"),
                                 QStringLiteral("Enable / disable motion detection"));
  // Each motion switch starts with its "OFF" picture and an "Enable" hint, which is what shows
  // before any saved setting is applied.
  snapshotButton = makeSpeedButton(toolbar, 132, 4, QStringLiteral("SNAPSHOTOFF"),
                                   QStringLiteral("Enable motion snapshot"));
  videoButton = makeSpeedButton(toolbar, 164, 4, QStringLiteral("VIDEOOFF"),
                                QStringLiteral("Enable motion video"));
  emailButton = makeSpeedButton(toolbar, 196, 4, QStringLiteral("EMAILOFF"),
                                QStringLiteral("Enable motion email"));
  alarmButton = makeSpeedButton(toolbar, 228, 4, QStringLiteral("ALARMOFF"),
                                QStringLiteral("Enable motion alarm"));
  makeSeparator(toolbar, 302, 3);
  motionIndicator = new IndicatorSquare(toolbar);
  motionIndicator->setGeometry(312, 12, 13, 13);

  previewFrame = makePanel(central, QFrame::Sunken, 2);
  // The video source creates the preview inside the frame; relayout sets its size, 2 pixels in
  // from each edge to clear the frame's 2-pixel border.
  preview = video.createPreview(previewFrame);
  preview->setObjectName(QStringLiteral("preview"));

  // The source panel has a fixed place over the preview area and starts hidden; relayout raises it
  // so that, when shown, it covers the preview.
  sourcePanel = makePanel(central, QFrame::Plain, 0);
  sourcePanel->setAutoFillBackground(true);
  sourcePanel->setGeometry(8, 52, 319, 245);
  auto* sourcesLabel = new QLabel(QStringLiteral("Video sources:"), sourcePanel);
  sourcesLabel->setGeometry(8, 6, 217, 14);
  sourceList = new QListWidget(sourcePanel);
  sourceList->setGeometry(8, 22, 180, 124);
  // Network cameras are added, changed and removed beside the list.
  addCameraButton = new QPushButton(QStringLiteral("Add network camera..."), sourcePanel);
  addCameraButton->setGeometry(194, 22, 117, 25);
  editCameraButton = new QPushButton(QStringLiteral("Edit..."), sourcePanel);
  editCameraButton->setGeometry(194, 52, 117, 25);
  removeCameraButton = new QPushButton(QStringLiteral("Remove"), sourcePanel);
  removeCameraButton->setGeometry(194, 82, 117, 25);
  openAtStartCheck =
      new QCheckBox(QStringLiteral("Select this video source next time"), sourcePanel);
  openAtStartCheck->setGeometry(8, 152, 217, 17);
  openAtStartCheck->setEnabled(false);
  reconnectCheck = new QCheckBox(QStringLiteral("Reconnect if the camera is lost"), sourcePanel);
  reconnectCheck->setGeometry(8, 172, 217, 17);
  keepAspectCheck =
      new QCheckBox(QStringLiteral("Maintain aspect ratio of video source"), sourcePanel);
  keepAspectCheck->setGeometry(8, 192, 217, 17);
  sourceOkButton = new QPushButton(QStringLiteral("OK"), sourcePanel);
  sourceOkButton->setGeometry(122, 214, 75, 25);
  sourcePanel->hide();

  manualPanel = makePanel(central, QFrame::Sunken);
  manualSnapshotButton = new QPushButton(QStringLiteral("Snapshot"), manualPanel);
  manualSnapshotButton->setGeometry(32, 16, 93, 33);
  manualSnapshotButton->setIcon(ButtonPicture(QStringLiteral("SNAPSHOT"), 22));
  manualSnapshotButton->setToolTip(QStringLiteral("Take an instant snapshot"));
  manualVideoButton = new QPushButton(QStringLiteral("Video"), manualPanel);
  manualVideoButton->setGeometry(192, 16, 77, 33);
  manualVideoButton->setIcon(ButtonPicture(QStringLiteral("VIDEO"), 22));
  manualVideoButton->setToolTip(QStringLiteral("Take an instant video"));
  pauseButton = new QToolButton(manualPanel);
  pauseButton->setGeometry(270, 16, 25, 33);
  pauseButton->setAutoRaise(true);
  pauseButton->setIcon(ButtonPicture(QStringLiteral("PAUSE"), 20));
  recordingLabel = new QLabel(QStringLiteral("RECORDING"), manualPanel);
  recordingLabel->setGeometry(212, 1, 63, 14);
  recordingLabel->setAlignment(Qt::AlignCenter);
  QFont courier(QStringLiteral("Courier New"));
  courier.setPixelSize(11);
  recordingLabel->setFont(courier);
  recordingLabel->setStyleSheet(QStringLiteral("color: red"));
  recordingLabel->hide();

  // The frame counter sits over the top of the preview area, at the same y as the source panel,
  // starts hidden and is raised by relayout.
  frameCounter = new QLabel(central);
  frameCounter->setGeometry(196, 52, 93, 13);
  frameCounter->hide();

  statusPath = new QLabel(window);
  statusPath->setMinimumWidth(260);
  // It shows paths and what a camera or broker answered: never as markup.
  statusPath->setTextFormat(Qt::PlainText);
  // Right-aligned so the recorded length keeps to the right edge of the status bar.
  statusRecordedLength = new QLabel(window);
  statusRecordedLength->setMinimumWidth(170);
  statusRecordedLength->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  statusSchedule = new QLabel(window);
  statusSchedule->setObjectName(QStringLiteral("scheduleState"));
  statusSchedule->hide();
  // A stretch of 1 gives the path label all the spare width; permanent widgets go to the right,
  // with the schedule state before the recorded length.
  window->statusBar()->addWidget(statusPath, 1);
  window->statusBar()->addPermanentWidget(statusSchedule);
  window->statusBar()->addPermanentWidget(statusRecordedLength);

  QMenuBar* bar = window->menuBar();
  fileMenu = bar->addMenu(QStringLiteral("&File"));
  videoSourceAction = fileMenu->addAction(QStringLiteral("Video source..."));
  fileMenu->addSeparator();
  snapshotFileAction = fileMenu->addAction(QStringLiteral("Snapshot filename..."));
  videoFileAction = fileMenu->addAction(QStringLiteral("Video filename..."));
  fileMenu->addSeparator();
  browseImagesAction = fileMenu->addAction(QStringLiteral("Browse images..."));
  browseVideosAction = fileMenu->addAction(QStringLiteral("Browse videos..."));
  fileMenu->addSeparator();
  exitAction = fileMenu->addAction(QStringLiteral("E&xit"));

  configureMenu = bar->addMenu(QStringLiteral("&Configure"));
  configureMotionAction = configureMenu->addAction(QStringLiteral("&Motion..."));
  configureSnapshotAction = configureMenu->addAction(QStringLiteral("&Snapshot..."));
  configureVideoAction = configureMenu->addAction(QStringLiteral("&Video..."));
  configureOverlaysAction = configureMenu->addAction(QStringLiteral("Overlays..."));
  configureMenu->addSeparator();
  emailMenu = configureMenu->addMenu(QStringLiteral("&E-mail"));
  emailMessageAction = emailMenu->addAction(QStringLiteral("&Message..."));
  // "&&" shows one literal ampersand instead of marking a shortcut letter.
  emailServerAction = emailMenu->addAction(QStringLiteral("&Server && Timing..."));
  configureFtpAction = configureMenu->addAction(QStringLiteral("&FTP..."));
  configureExtrasAction = configureMenu->addAction(QStringLiteral("&Sound..."));

  helpMenu = bar->addMenu(QStringLiteral("&Help"));
  helpAction = helpMenu->addAction(QStringLiteral("&Help"));
  helpMenu->addSeparator();
  aboutAction = helpMenu->addAction(QStringLiteral("&About"));

  // One layout pass at setup gives the anchored widgets their sizes before the window is first
  // shown.
  relayout();
}

void MainWindowUi::relayout() {
  // All sizes come from the central widget's current size: the toolbar spans the full width, the
  // preview frame fills the space below it except the bottom 81 pixels, and the manual panel sits
  // 73 pixels above the bottom edge; at 335×369 that panel is 321×69 at y 296.
  const int width = central->width();
  const int height = central->height();
  toolbar->setGeometry(0, 0, width, 41);
  previewFrame->setGeometry(6, 44, width - 11, height - 44 - 81);
  preview->setGeometry(2, 2, previewFrame->width() - 4, previewFrame->height() - 4);
  manualPanel->setGeometry(8, height - 73, width - 14, 69);
  // Raised on every pass so the source panel and frame counter stay stacked above the preview
  // frame and the preview widget inside it.
  sourcePanel->raise();
  frameCounter->raise();
}

}  // namespace vigilor

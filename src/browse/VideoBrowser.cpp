/*
 * Builds the video browser on top of FolderBrowserWindow: the constructor creates the player
 * frame, seek bar, buttons and menus and connects each signal to a handler. A release on the file
 * list or the play button goes through play(), which opens the file in the MediaPlayer and starts
 * positionTimer_; every tick feeds showPosition, which moves the seek bar and fills status panel
 * 1. Browsing stays disabled from play() until stopPlayback(). Settings are read in
 * openVideoFolder on a program-made show and written back in closeEvent. Geometry is set by hand
 * in layOut on every resize.
 */
#include "VideoBrowser.h"

#include "BrowserStatusBar.h"
#include "DateTimePattern.h"
#include "FileListView.h"
#include "FolderTreeCombo.h"
#include "MediaPlayer.h"
#include "MediaView.h"
#include "Settings.h"
#include "ShownName.h"
#include "VideoWriter.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QFrame>
#include <QMenu>
#include <QPushButton>
#include <QShowEvent>
#include <QSlider>
#include <QStyle>
#include <QToolButton>

namespace vigilor {
namespace {

// The design size: layOut shifts and stretches each widget by the window's difference from it, so
// at 596x371 every widget sits at its design place.
constexpr int kDesignWidth = 596;
constexpr int kDesignHeight = 371;
constexpr int kTrackIntervalMs = 250;
constexpr std::int64_t kDayMs = 86'400'000;

// A playback position as a time of day in the user's long time format.
QString longTime(std::int64_t ms) {
  // Wraps the position into one day, negatives included: -1000 ms gives ((-1000 % 86400000) +
  // 86400000) % 86400000 = 86399000, shown as 23:59:59; 90,000,000 ms gives 3,600,000, or
  // 01:00:00.
  const QTime time =
      QTime::fromMSecsSinceStartOfDay(static_cast<int>(((ms % kDayMs) + kDayMs) % kDayMs));
  // A QDateTime needs a date; a fixed one is paired with the wrapped time.
  return FormatDateTime(QStringLiteral("tt"), QDateTime(QDate(2000, 1, 1), time));
}

QToolButton* makeButton(QWidget* parent, QStyle::StandardPixmap icon, const QString& tip) {
  auto* button = new QToolButton(parent);
  button->setIcon(parent->style()->standardIcon(icon));
  button->setToolTip(tip);
  button->setAutoRaise(true);
  return button;
}

}  // namespace

VideoBrowser::VideoBrowser(Settings& settings, Ui& ui, MediaPlayer& player, QWidget* parent)
    : FolderBrowserWindow(ui, aviMask(), kDesignWidth - 230, 230, parent),
      settings_(settings),
      player_(player) {
  setObjectName(QStringLiteral("videoBrowser"));
  setWindowTitle(QStringLiteral("Vigilor  Video Browser"));
  setFont(QFont(QStringLiteral("Arial")));

  playerFrame = new QFrame(this);
  playerFrame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  playerFrame->setAutoFillBackground(true);
  QPalette workspace = playerFrame->palette();
  workspace.setColor(QPalette::Window, workspace.color(QPalette::Mid));
  playerFrame->setPalette(workspace);
  videoView = new MediaView(player_, playerFrame);
  videoView->setContextMenuPolicy(Qt::CustomContextMenu);

  seekBar = new QSlider(Qt::Horizontal, this);
  // An empty range until the first showPosition sets the duration.
  seekBar->setRange(0, 0);
  playButton = makeButton(this, QStyle::SP_MediaPlay, QStringLiteral("Play"));
  pauseButton = makeButton(this, QStyle::SP_MediaPause, QStringLiteral("Pause"));
  stopButton = makeButton(this, QStyle::SP_MediaStop, QStringLiteral("Stop"));
  closeButton = new QPushButton(QStringLiteral("Close"), this);

  videoMenu = new QMenu(this);
  fullScreenAction = videoMenu->addAction(QStringLiteral("&FullScreen"));
  // The filters go first in the list's menu, above "Delete" and "Rename".
  auto* filters = new QActionGroup(this);
  aviOnlyAction = new QAction(QStringLiteral("Show AVI files only"), fileMenu);
  mp4OnlyAction = new QAction(QStringLiteral("Show MP4 files only"), fileMenu);
  allMediaAction = new QAction(QStringLiteral("Show all media files"), fileMenu);
  // The action group makes the three filters exclusive, so checking one unchecks the others;
  // rememberFilterAndStop reads allMediaAction's state for the setting.
  for (QAction* item : {aviOnlyAction, mp4OnlyAction, allMediaAction}) {
    item->setCheckable(true);
    filters->addAction(item);
    fileMenu->insertAction(deleteAction, item);
  }
  // Matches the aviMask() handed to the base class.
  aviOnlyAction->setChecked(true);
  fileMenu->insertSeparator(deleteAction);

  // The lambda captures this, which is why the destructor clears it.
  player_.onFrame = [this] { videoView->update(); };
  positionTimer_.setInterval(kTrackIntervalMs);
  // The position is polled every 250 ms rather than pushed by the player.
  connect(&positionTimer_, &QTimer::timeout, this,
          [this] { showPosition(player_.positionMs(), player_.durationMs()); });

  connect(folderCombo, &FolderTreeCombo::pathChanged, this, [this] { onFolderChanged(); });
  connect(folderCombo, &FolderTreeCombo::released, this, [this] { stopPlayback(); });
  connect(fileList, &FileListView::mouseReleased, this, [this] { playSelected(); });
  connect(videoView, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { videoMenu->popup(videoView->mapToGlobal(at)); });
  connect(videoMenu, &QMenu::aboutToShow, this, [this] { onVideoMenuAboutToShow(); });
  connect(videoView, &MediaView::keyPressed, this, [this](int key) { onVideoKeyPressed(key); });
  connect(fullScreenAction, &QAction::triggered, this, [this] { toggleFullScreen(); });
  connect(aviOnlyAction, &QAction::triggered, this, [this] { showAviFilesOnly(); });
  connect(mp4OnlyAction, &QAction::triggered, this, [this] { showMp4FilesOnly(); });
  connect(allMediaAction, &QAction::triggered, this, [this] { showAllMediaFiles(); });
  connect(playButton, &QToolButton::clicked, this, [this] { playSelectedOrResume(); });
  connect(pauseButton, &QToolButton::clicked, this, [this] { pausePlayback(); });
  connect(stopButton, &QToolButton::clicked, this, [this] { stopPlayback(); });
  connect(closeButton, &QPushButton::clicked, this, [this] { onCloseClicked(); });
  // Dragging or clicking the seek bar moves the playback position.
  connect(seekBar, &QSlider::sliderMoved, this, [this](int ms) { player_.seek(ms); });
  // Page steps and clicks on the groove arrive here; SliderMove is skipped because sliderMoved
  // already seeks. sliderPosition already holds the new position while value() does not yet.
  connect(seekBar, &QSlider::actionTriggered, this, [this](int action) {
    if (action != QAbstractSlider::SliderMove) {
      player_.seek(seekBar->sliderPosition());
    }
  });

  // With the design size as the minimum, layOut's grow and growDown never go negative.
  setMinimumSize(kDesignWidth, kDesignHeight);
  resize(kDesignWidth, kDesignHeight);
}

VideoBrowser::~VideoBrowser() {
  // Playback stops before the frame callback is cleared.
  player_.stop();
  player_.onFrame = nullptr;
}

void VideoBrowser::openVideoFolder() {
  const QString folder = folderOf(settings_.VideoFile);
  folderCombo->openPath(folder);
  // Without all media, the list shows the kind of file the program records.
  if (settings_.BrowseAllMedia) {
    showAllMediaFiles();
  } else if (IsMp4VideoFile(settings_.VideoFile)) {
    showMp4FilesOnly();
  } else {
    showAviFilesOnly();
  }
}

void VideoBrowser::rememberFilterAndStop() {
  // Read before stopping, from whichever filter the group has checked.
  settings_.BrowseAllMedia = allMediaAction->isChecked();
  stopPlayback();
}

void VideoBrowser::onCloseClicked() { close(); }

void VideoBrowser::playSelectedOrResume() {
  const QString path = fileList->selectedPath();
  // Nothing selected: the selection index is reset and nothing plays.
  if (path.isEmpty()) {
    fileList->setItemIndex(-1);
    return;
  }
  play(path);
}

void VideoBrowser::playSelected() {
  const QString path = fileList->selectedPath();
  if (!path.isEmpty()) {
    play(path);
  }
}

void VideoBrowser::play(const QString& path) {
  // While a file is active the path is ignored and the loaded file resumes; disabling the list is
  // what keeps the selection matching it.
  if (player_.isActive()) {
    player_.play();  // resumes
  } else {
    player_.open(path);
    positionTimer_.start();
  }
  // The file cannot change while it is loaded.
  setBrowsingEnabled(false);
}

void VideoBrowser::pausePlayback() {
  if (player_.isActive()) {
    player_.pause();
  }
}

void VideoBrowser::stopPlayback() {
  // Browsing, selection and the timer are reset even when nothing is loaded; the seek bar and
  // panel only when a file was active.
  setBrowsingEnabled(true);
  fileList->setItemIndex(-1);
  positionTimer_.stop();
  if (player_.isActive()) {
    player_.stop();
    seekBar->setRange(0, 0);
    seekBar->setValue(0);
    statusBar->setPanelText(1, QString());
  }
}

void VideoBrowser::onFolderChanged() { fileList->setItemIndex(-1); }

void VideoBrowser::showPosition(std::int64_t positionMs, std::int64_t stopMs) {
  // While the user holds the thumb it is left alone, or each tick would pull it back; the status
  // text still updates.
  if (!seekBar->isSliderDown()) {
    // QSlider takes int, so times are capped: 3,000,000,000 ms becomes 2,147,483,647.
    seekBar->setRange(0, static_cast<int>(std::min<std::int64_t>(stopMs, INT32_MAX)));
    seekBar->setValue(static_cast<int>(std::min<std::int64_t>(positionMs, INT32_MAX)));
  }
  statusBar->setPanelText(
      1, QStringLiteral("Position: %1   Duration: %2").arg(longTime(positionMs), longTime(stopMs)));
}

void VideoBrowser::toggleFullScreen() {
  fullScreen_ = !fullScreen_;
  if (fullScreen_) {
    // The picture alone fills the screen, as a window of its own.
    videoView->setParent(nullptr, Qt::Window);
    videoView->setWindowTitle(windowTitle());
    videoView->showFullScreen();
    videoView->activateWindow();
    videoView->setFocus();
  } else {
    // Back inside the frame it must be sized here, since layOut skips the view while in full
    // screen.
    videoView->setParent(playerFrame);
    videoView->setGeometry(playerFrame->contentsRect());
    videoView->show();
  }
}

void VideoBrowser::onVideoKeyPressed(int key) {
  // Escape only leaves full screen; in the window it does nothing.
  if (key == Qt::Key_Escape && fullScreen_) {
    toggleFullScreen();
  }
}

void VideoBrowser::onVideoMenuAboutToShow() {
  // The label is set at each opening, so it always names the opposite of the current mode.
  fullScreenAction->setText(fullScreen_ ? QStringLiteral("Exit Full Screen")
                                        : QStringLiteral("Full Screen"));
}

void VideoBrowser::showAviFilesOnly() {
  aviOnlyAction->setChecked(true);
  fileList->setMask(aviMask());
}

void VideoBrowser::showMp4FilesOnly() {
  mp4OnlyAction->setChecked(true);
  fileList->setMask(mp4Mask());
}

void VideoBrowser::showAllMediaFiles() {
  allMediaAction->setChecked(true);
  fileList->setMask(allMediaMask());
}

void VideoBrowser::setBrowsingEnabled(bool enabled) {
  fileList->setEnabled(enabled);
  folderCombo->setEnabled(enabled);
}

void VideoBrowser::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Only a show made by the program reopens the folder and filter; a window-system show, such as
  // restoring from minimized, keeps the current list.
  if (!event->spontaneous()) {
    openVideoFolder();
  }
}

void VideoBrowser::closeEvent(QCloseEvent* event) {
  // Full screen is left first so the top-level view goes back into the frame before the window
  // closes.
  if (fullScreen_) {
    toggleFullScreen();
  }
  rememberFilterAndStop();
  event->accept();
}

void VideoBrowser::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layOut();
}

void VideoBrowser::layOut() {
  // For example, a 696x471 window gives grow and growDown of 100: the player frame becomes 465x377
  // and the seek bar moves to y 384.
  const int grow = width() - kDesignWidth;
  const int growDown = height() - kDesignHeight;
  folderCombo->setGeometry(4, 4, 221, 22);
  fileList->setGeometry(4, 32, 221, 273 + growDown);
  playerFrame->setGeometry(228, 4, 365 + grow, 277 + growDown);
  if (!fullScreen_) {
    videoView->setGeometry(playerFrame->contentsRect());
  }
  seekBar->setGeometry(228, 284 + growDown, 365 + grow, 22);
  closeButton->setGeometry(4, 314 + growDown, 75, 25);
  playButton->setGeometry(120, 314 + growDown, 28, 25);
  pauseButton->setGeometry(150, 314 + growDown, 28, 25);
  stopButton->setGeometry(180, 314 + growDown, 28, 25);
  // The status bar is placed by the base class after the rest.
  placeStatusBar();
}

}  // namespace vigilor

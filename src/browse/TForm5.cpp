/*
 * Runs a video browser. The left side holds the chooser and list. The right side holds a MediaView
 * inside a sunken panel, with a seek slider, play/pause/stop buttons and a two-panel status bar. A
 * mouse release on a file plays it, and the chooser and list stay disabled until stop. A 250 ms
 * timer copies the player's position and duration into the slider and status panel 1. The view can
 * become a full-screen window and be put back. Each show by the program restores the AVI-or-all
 * filter from settings, and closing saves it.
 */
#include "TForm5.h"

#include "BrowserStatusBar.h"
#include "DateTimePattern.h"
#include "FileListView.h"
#include "FolderBrowsing.h"
#include "FolderTreeCombo.h"
#include "MediaPlayer.h"
#include "MediaView.h"
#include "Settings.h"
#include "ShownName.h"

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

constexpr int kDesignWidth = 596;
constexpr int kDesignHeight = 371;
constexpr int kTrackIntervalMs = 250;
constexpr std::int64_t kDayMs = 86'400'000;

// A playback position as a time of day in the user's long time format.
QString longTime(std::int64_t ms) {
  const QTime time =
      QTime::fromMSecsSinceStartOfDay(static_cast<int>(((ms % kDayMs) + kDayMs) % kDayMs));
  // Only the time is shown; the fixed day just completes the QDateTime.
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

TForm5::TForm5(Settings& settings, Ui& ui, MediaPlayer& player, QWidget* parent)
    : QWidget(parent, Qt::Window), settings_(settings), player_(player) {
  setObjectName(QStringLiteral("Form5"));
  setWindowTitle(QStringLiteral("Vigilor  Video Browser"));
  setFont(QFont(QStringLiteral("Arial")));

  LsDirTreeCombo281 = new FolderTreeCombo(this);
  LsDirTreeCombo281->setTreeHeight(240);
  LsFilelistView281 = new FileListView(ui, this);
  LsFilelistView281->setMask(aviMask());

  Panel1 = new QFrame(this);
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  Panel1->setAutoFillBackground(true);
  QPalette workspace = Panel1->palette();
  workspace.setColor(QPalette::Window, workspace.color(QPalette::Mid));
  Panel1->setPalette(workspace);
  VideoWindow1 = new MediaView(player_, Panel1);
  VideoWindow1->setContextMenuPolicy(Qt::CustomContextMenu);

  DSTrackBar1 = new QSlider(Qt::Horizontal, this);
  // The range stays empty until a file plays.
  DSTrackBar1->setRange(0, 0);
  btnPlay = makeButton(this, QStyle::SP_MediaPlay, QStringLiteral("Play"));
  btnPause = makeButton(this, QStyle::SP_MediaPause, QStringLiteral("Pause"));
  btnSptop = makeButton(this, QStyle::SP_MediaStop, QStringLiteral("Stop"));
  Button1 = new QPushButton(QStringLiteral("Close"), this);
  // Panel 0 starts at 366, the width FormResize gives it at the design width.
  StatusBar1 = new BrowserStatusBar(kDesignWidth - 230, 230, this);

  PopupMenu = new QMenu(this);
  FullScreen1 = PopupMenu->addAction(QStringLiteral("&FullScreen"));
  PopupMenu1 = new QMenu(this);
  auto* filters = new QActionGroup(this);
  mnuShowAVI = PopupMenu1->addAction(QStringLiteral("Show AVI files only"));
  mnuShowAll = PopupMenu1->addAction(QStringLiteral("Show all media files"));
  // Inside the action group, only one of the two can be checked at a time.
  for (QAction* item : {mnuShowAVI, mnuShowAll}) {
    item->setCheckable(true);
    filters->addAction(item);
  }
  mnuShowAVI->setChecked(true);
  PopupMenu1->addSeparator();
  Delete1 = PopupMenu1->addAction(QStringLiteral("Delete"));
  mnuRename = PopupMenu1->addAction(QStringLiteral("Rename"));

  // The player asks for a repaint through this hook; the destructor clears it.
  player_.onFrame = [this] { VideoWindow1->update(); };
  trackTimer_.setInterval(kTrackIntervalMs);
  connect(&trackTimer_, &QTimer::timeout, this,
          [this] { DSTrackBar1Timer(player_.positionMs(), player_.durationMs()); });

  linkFolderAndFiles(*LsDirTreeCombo281, *LsFilelistView281, *PopupMenu1);
  connect(LsDirTreeCombo281, &FolderTreeCombo::pathChanged, this,
          [this] { LsDirTreeCombo281PathChange(); });
  // A release on the chooser runs the stop handler, which clears the list's selection.
  connect(LsDirTreeCombo281, &FolderTreeCombo::released, this, [this] { btnSptopClick(); });
  connect(LsFilelistView281, &FileListView::mouseReleased, this,
          [this] { LsFilelistView281MouseUp(); });
  connect(VideoWindow1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { PopupMenu->popup(VideoWindow1->mapToGlobal(at)); });
  connect(PopupMenu, &QMenu::aboutToShow, this, [this] { PopupMenuPopup(); });
  connect(VideoWindow1, &MediaView::keyPressed, this,
          [this](int key) { VideoWindow1KeyPress(key); });
  connect(FullScreen1, &QAction::triggered, this, [this] { FullScreen1Click(); });
  connect(mnuShowAVI, &QAction::triggered, this, [this] { mnuShowAVIClick(); });
  connect(mnuShowAll, &QAction::triggered, this, [this] { mnuShowAllClick(); });
  connect(Delete1, &QAction::triggered, this, [this] { Delete1Click(); });
  connect(mnuRename, &QAction::triggered, this, [this] { mnuRenameClick(); });
  connect(btnPlay, &QToolButton::clicked, this, [this] { btnPlayClick(); });
  connect(btnPause, &QToolButton::clicked, this, [this] { btnPauseClick(); });
  connect(btnSptop, &QToolButton::clicked, this, [this] { btnSptopClick(); });
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  // Dragging or clicking the seek bar moves the playback position.
  connect(DSTrackBar1, &QSlider::sliderMoved, this, [this](int ms) { player_.seek(ms); });
  connect(DSTrackBar1, &QSlider::actionTriggered, this, [this](int action) {
    // Drags already seek through sliderMoved. Other actions, such as page steps, seek to the
    // slider position, which is already updated when this signal fires.
    if (action != QAbstractSlider::SliderMove) player_.seek(DSTrackBar1->sliderPosition());
  });

  setMinimumSize(kDesignWidth, kDesignHeight);
  resize(kDesignWidth, kDesignHeight);
}

TForm5::~TForm5() {
  player_.stop();
  // Cleared so the player no longer calls into this window's view.
  player_.onFrame = nullptr;
}

void TForm5::FormShow() {
  const QString folder = folderOf(settings_.VideoFile);
  LsDirTreeCombo281->openPath(folder);
  // Restores the filter that the last close saved.
  if (settings_.BrowseAllMedia) {
    mnuShowAllClick();
  } else {
    mnuShowAVIClick();
  }
}

void TForm5::FormResize() { StatusBar1->setPanelWidth(0, StatusBar1->width() - 230); }

void TForm5::FormCloseQuery() {
  settings_.BrowseAllMedia = mnuShowAll->isChecked();
  btnSptopClick();
}

void TForm5::Button1Click() { close(); }

void TForm5::btnPlayClick() {
  const QString path = LsFilelistView281->selectedPath();
  if (path.isEmpty()) {
    // Nothing to play, so the selection is cleared.
    LsFilelistView281->setItemIndex(-1);
    return;
  }
  play(path);
}

void TForm5::LsFilelistView281MouseUp() {
  const QString path = LsFilelistView281->selectedPath();
  if (!path.isEmpty()) play(path);
}

void TForm5::play(const QString& path) {
  if (player_.isActive()) {
    player_.play();  // resumes
  } else {
    player_.open(path);
    // Position polling starts with the file; stop ends it.
    trackTimer_.start();
  }
  // The file cannot change while it is loaded.
  setBrowsingEnabled(false);
}

void TForm5::btnPauseClick() {
  if (player_.isActive()) player_.pause();
}

void TForm5::btnSptopClick() {
  setBrowsingEnabled(true);
  // With the selection cleared, the next play needs a fresh selection.
  LsFilelistView281->setItemIndex(-1);
  trackTimer_.stop();
  if (player_.isActive()) {
    player_.stop();
    // The slider and position text reset only when something was loaded.
    DSTrackBar1->setRange(0, 0);
    DSTrackBar1->setValue(0);
    StatusBar1->setPanelText(1, QString());
  }
}

void TForm5::LsDirTreeCombo281PathChange() { LsFilelistView281->setItemIndex(-1); }

void TForm5::DSTrackBar1Timer(std::int64_t positionMs, std::int64_t stopMs) {
  // While the user holds the slider it is left alone, so a drag is not pulled back; the text still
  // updates.
  if (!DSTrackBar1->isSliderDown()) {
    // QSlider works in int, so lengths past INT32_MAX ms, about 24.8 days, are capped.
    DSTrackBar1->setRange(0, static_cast<int>(std::min<std::int64_t>(stopMs, INT32_MAX)));
    DSTrackBar1->setValue(static_cast<int>(std::min<std::int64_t>(positionMs, INT32_MAX)));
  }
  StatusBar1->setPanelText(
      1, QStringLiteral("Position: %1   Duration: %2").arg(longTime(positionMs), longTime(stopMs)));
}

void TForm5::FullScreen1Click() {
  fullScreen_ = !fullScreen_;
  if (fullScreen_) {
    // The picture alone fills the screen, as a window of its own.
    VideoWindow1->setParent(nullptr, Qt::Window);
    VideoWindow1->setWindowTitle(windowTitle());
    VideoWindow1->showFullScreen();
    VideoWindow1->activateWindow();
    VideoWindow1->setFocus();
  } else {
    // Back inside the panel, filling it within its border as layOut does.
    VideoWindow1->setParent(Panel1);
    VideoWindow1->setGeometry(Panel1->contentsRect());
    VideoWindow1->show();
  }
}

void TForm5::VideoWindow1KeyPress(int key) {
  // Esc does nothing while the view is embedded.
  if (key == Qt::Key_Escape && fullScreen_) FullScreen1Click();
}

void TForm5::PopupMenuPopup() {
  FullScreen1->setText(fullScreen_ ? QStringLiteral("Exit Full Screen")
                                   : QStringLiteral("Full Screen"));
}

void TForm5::mnuShowAVIClick() {
  mnuShowAVI->setChecked(true);
  LsFilelistView281->setMask(aviMask());
}

void TForm5::mnuShowAllClick() {
  mnuShowAll->setChecked(true);
  LsFilelistView281->setMask(allMediaMask());
}

void TForm5::Delete1Click() { LsFilelistView281->deleteSelected(); }

void TForm5::mnuRenameClick() { LsFilelistView281->renameSelected(); }

void TForm5::setBrowsingEnabled(bool enabled) {
  LsFilelistView281->setEnabled(enabled);
  LsDirTreeCombo281->setEnabled(enabled);
}

void TForm5::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

void TForm5::closeEvent(QCloseEvent* event) {
  // The view goes back into the panel first, so it does not remain a separate full-screen window.
  if (fullScreen_) FullScreen1Click();
  FormCloseQuery();
  event->accept();
}

void TForm5::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layOut();
  // Called after layOut, since FormResize reads the status bar's new width.
  FormResize();
}

void TForm5::layOut() {
  const int grow = width() - kDesignWidth;
  const int growDown = height() - kDesignHeight;
  LsDirTreeCombo281->setGeometry(4, 4, 221, 22);
  // At the design size growDown is 0: the list is 273 tall, the panel 277, the slider at y 284 and
  // the buttons at y 314.
  LsFilelistView281->setGeometry(4, 32, 221, 273 + growDown);
  Panel1->setGeometry(228, 4, 365 + grow, 277 + growDown);
  // In full screen the view is its own window and keeps its size.
  if (!fullScreen_) VideoWindow1->setGeometry(Panel1->contentsRect());
  DSTrackBar1->setGeometry(228, 284 + growDown, 365 + grow, 22);
  Button1->setGeometry(4, 314 + growDown, 75, 25);
  btnPlay->setGeometry(120, 314 + growDown, 28, 25);
  btnPause->setGeometry(150, 314 + growDown, 28, 25);
  btnSptop->setGeometry(180, 314 + growDown, 28, 25);
  const int barHeight = StatusBar1->sizeHint().height();
  StatusBar1->setGeometry(0, height() - barHeight, width(), barHeight);
}

}  // namespace vigilor

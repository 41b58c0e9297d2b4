#pragma once

#include <QTimer>
#include <QWidget>

#include <cstdint>

class QAction;
class QActionGroup;
class QFrame;
class QMenu;
class QPushButton;
class QSlider;
class QToolButton;

namespace vigilor {

struct Settings;
class Ui;
class BrowserStatusBar;
class FileListView;
class FolderTreeCombo;
class MediaPlayer;
class MediaView;

// The video browser: a folder chooser and its video files on the left, the
// player on the right with play, pause, stop, a seek bar and full screen.
// While a file is loaded the list and the chooser are disabled.
class TForm5 : public QWidget {
  Q_OBJECT

 public:
  // Reads `VideoFile` and `BrowseAllMedia` when shown; writes
  // `BrowseAllMedia` back when closed.
  TForm5(Settings& settings, Ui& ui, MediaPlayer& player, QWidget* parent = nullptr);
  ~TForm5() override;

  static QString aviMask() { return QStringLiteral("*.avi"); }
  static QString allMediaMask() { return QStringLiteral("*.asf;*.avi;*.mpg;*.vob;*.wmv;"); }

  void FormShow();
  void FormResize();
  void FormCloseQuery();
  void Button1Click();
  void btnPlayClick();
  void btnPauseClick();
  void btnSptopClick();
  void LsFilelistView281MouseUp();
  void LsDirTreeCombo281PathChange();
  void DSTrackBar1Timer(std::int64_t positionMs, std::int64_t stopMs);
  void FullScreen1Click();
  void VideoWindow1KeyPress(int key);
  void PopupMenuPopup();
  void mnuShowAVIClick();
  void mnuShowAllClick();
  void Delete1Click();
  void mnuRenameClick();

  bool isFullScreen() const { return fullScreen_; }

  FolderTreeCombo* LsDirTreeCombo281 = nullptr;
  FileListView* LsFilelistView281 = nullptr;
  QFrame* Panel1 = nullptr;
  MediaView* VideoWindow1 = nullptr;
  QSlider* DSTrackBar1 = nullptr;
  QToolButton* btnPlay = nullptr;
  QToolButton* btnPause = nullptr;
  QToolButton* btnSptop = nullptr;
  QPushButton* Button1 = nullptr;
  BrowserStatusBar* StatusBar1 = nullptr;
  QMenu* PopupMenu = nullptr;
  QAction* FullScreen1 = nullptr;
  QMenu* PopupMenu1 = nullptr;
  QAction* mnuShowAVI = nullptr;
  QAction* mnuShowAll = nullptr;
  QAction* Delete1 = nullptr;
  QAction* mnuRename = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void play(const QString& path);
  void setBrowsingEnabled(bool enabled);
  void layOut();

  Settings& settings_;
  MediaPlayer& player_;
  QTimer trackTimer_;
  bool fullScreen_ = false;
};

}  // namespace vigilor

#pragma once

#include "FolderBrowserWindow.h"

#include <QTimer>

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
class MediaPlayer;
class MediaView;

// The video browser: a folder chooser and its video files on the left, the
// player on the right with play, pause, stop, a seek bar and full screen.
// While a file is loaded the list and the chooser are disabled.
class VideoBrowser : public FolderBrowserWindow {
  Q_OBJECT

 public:
  // Reads `VideoFile` and `BrowseAllMedia` when shown; writes
  // `BrowseAllMedia` back when closed. Without all media it lists the files
  // of `VideoFile`'s kind: MP4 for an MP4 name, AVI otherwise.
  VideoBrowser(Settings& settings, Ui& ui, MediaPlayer& player, QWidget* parent = nullptr);
  ~VideoBrowser() override;
  VideoBrowser(const VideoBrowser&) = delete;
  VideoBrowser& operator=(const VideoBrowser&) = delete;

  static QString aviMask() { return QStringLiteral("*.avi"); }
  static QString mp4Mask() { return QStringLiteral("*.mp4"); }
  static QString allMediaMask() { return QStringLiteral("*.asf;*.avi;*.mp4;*.mpg;*.vob;*.wmv;"); }

  void openVideoFolder();
  void rememberFilterAndStop();
  void onCloseClicked();
  void playSelectedOrResume();
  void pausePlayback();
  void stopPlayback();
  void playSelected();
  void onFolderChanged();
  void showPosition(std::int64_t positionMs, std::int64_t stopMs);
  void toggleFullScreen();
  void onVideoKeyPressed(int key);
  void onVideoMenuAboutToShow();
  void showAviFilesOnly();
  void showMp4FilesOnly();
  void showAllMediaFiles();

  bool isFullScreen() const { return fullScreen_; }

  QFrame* playerFrame = nullptr;
  MediaView* videoView = nullptr;
  QSlider* seekBar = nullptr;
  QToolButton* playButton = nullptr;
  QToolButton* pauseButton = nullptr;
  QToolButton* stopButton = nullptr;
  QPushButton* closeButton = nullptr;
  QMenu* videoMenu = nullptr;
  QAction* fullScreenAction = nullptr;
  QAction* aviOnlyAction = nullptr;
  QAction* mp4OnlyAction = nullptr;
  QAction* allMediaAction = nullptr;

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
  QTimer positionTimer_;
  bool fullScreen_ = false;
};

}  // namespace vigilor

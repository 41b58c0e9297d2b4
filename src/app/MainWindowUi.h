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
  QFrame* Panel1 = nullptr;
  QToolButton* btnSource = nullptr;
  QToolButton* btnConfig = nullptr;
  QToolButton* btnMotion = nullptr;
  QToolButton* btnSnapshot = nullptr;
  QToolButton* btnVideo = nullptr;
  QToolButton* btnEmail = nullptr;
  QToolButton* btnAlarm = nullptr;
  IndicatorSquare* Shape1 = nullptr;

  QFrame* Panel3 = nullptr;
  QWidget* VideoWindow1 = nullptr;

  QFrame* Panel4 = nullptr;
  QListWidget* ListBox1 = nullptr;
  QCheckBox* cbAutoSource = nullptr;
  QCheckBox* cbAspectRatio = nullptr;
  QPushButton* btnVideoSourceClose = nullptr;

  QFrame* Panel6 = nullptr;
  QPushButton* btnManualSnap = nullptr;
  QPushButton* btnManualVideo = nullptr;
  QToolButton* btnPause = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Panel7 = nullptr;

  QLabel* statusPanel0 = nullptr;
  QLabel* statusPanel1 = nullptr;

  QMenu* fileMenu = nullptr;
  QAction* Videosource1 = nullptr;
  QAction* Snapshotfilename1 = nullptr;
  QAction* Videofilename1 = nullptr;
  QAction* mnuBrowse = nullptr;
  QAction* BrowseVideos1 = nullptr;
  QAction* Exit1 = nullptr;
  QMenu* configureMenu = nullptr;
  QAction* Configuremotion1 = nullptr;
  QAction* Configuresnapshot1 = nullptr;
  QAction* Configurevideo1 = nullptr;
  QAction* Overlays1 = nullptr;
  QMenu* emailMenu = nullptr;
  QAction* Message1 = nullptr;
  QAction* Server1 = nullptr;
  QAction* ConfigureFTP1 = nullptr;
  QAction* ConfigureSound1 = nullptr;
  QMenu* helpMenu = nullptr;
  QAction* Help2 = nullptr;
  QAction* About1 = nullptr;
};

}  // namespace vigilor

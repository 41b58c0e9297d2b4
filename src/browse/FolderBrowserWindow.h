#pragma once

#include <QString>
#include <QWidget>

class QAction;
class QMenu;

namespace vigilor {

class BrowserStatusBar;
class FileListView;
class FolderTreeCombo;
class Ui;

// What both browsers share: a folder chooser over the chosen folder's files,
// a right-click menu on the list that ends in "Delete" and "Rename", and a
// status bar of two panels along the foot of the window. The list follows
// the chosen folder and "up" in the list opens the parent folder; both are
// connected before a window's own handlers, so those see the list already
// showing the new folder.
class FolderBrowserWindow : public QWidget {
  Q_OBJECT

 public:
  void deleteSelectedFiles();
  void renameSelectedFile();

  FolderTreeCombo* folderCombo = nullptr;
  FileListView* fileList = nullptr;
  BrowserStatusBar* statusBar = nullptr;
  QMenu* fileMenu = nullptr;
  QAction* deleteAction = nullptr;
  QAction* renameAction = nullptr;

 protected:
  // `mask` picks the listed files; the status bar's panels start at
  // `panel0Width` and `panel1Width`.
  FolderBrowserWindow(Ui& ui, const QString& mask, int panel0Width, int panel1Width,
                      QWidget* parent);

  // Puts the status bar along the window's foot; panel 0 takes the width
  // the rest of the bar leaves.
  void placeStatusBar();
};

}  // namespace vigilor

#pragma once

#include <QWidget>

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QScrollArea;

namespace vigilor {

struct Settings;
class Ui;
class BrowserStatusBar;
class FileListView;
class FolderTreeCombo;

// The image browser: a folder chooser and the folder's ".jpg" files on the
// left, the chosen picture at its natural size on the right. Closing hides it.
class ImageBrowser : public QWidget {
  Q_OBJECT

 public:
  // Reads `SnapFile` from `settings` each time it is shown.
  ImageBrowser(const Settings& settings, Ui& ui, QWidget* parent = nullptr);

  void setWorkspaceColours();
  void openSnapshotFolder();
  void onResized();
  void onCloseClicked();
  void showSelectedPicture();
  void onFolderChanged();
  void selectFirstFile();
  void deleteSelectedFiles();
  void renameSelectedFile();

  FolderTreeCombo* folderCombo = nullptr;
  FileListView* fileList = nullptr;
  QFrame* pictureFrame = nullptr;
  QScrollArea* pictureScroll = nullptr;
  QLabel* picture = nullptr;
  QPushButton* closeButton = nullptr;
  BrowserStatusBar* statusBar = nullptr;
  QMenu* fileMenu = nullptr;
  QAction* deleteAction = nullptr;
  QAction* renameAction = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void emptyPicture();

  const Settings& settings_;
};

}  // namespace vigilor

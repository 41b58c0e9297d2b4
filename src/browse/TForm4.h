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
class TForm4 : public QWidget {
  Q_OBJECT

 public:
  // Reads `SnapFile` from `settings` each time it is shown.
  TForm4(const Settings& settings, Ui& ui, QWidget* parent = nullptr);

  void FormCreate();
  void FormShow();
  void FormResize();
  void Button1Click();
  void LsFilelistView281MouseUp();
  void LsDirTreeCombo281PathChange();
  void LsDirTreeCombo281MouseDown();
  void Delete1Click();
  void mnuRenameClick();

  FolderTreeCombo* LsDirTreeCombo281 = nullptr;
  FileListView* LsFilelistView281 = nullptr;
  QFrame* Panel1 = nullptr;
  QScrollArea* ScrollBox1 = nullptr;
  QLabel* Image1 = nullptr;
  QPushButton* Button1 = nullptr;
  BrowserStatusBar* StatusBar1 = nullptr;
  QMenu* PopupMenu1 = nullptr;
  QAction* Delete1 = nullptr;
  QAction* mnuRename = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void emptyPicture();

  const Settings& settings_;
};

}  // namespace vigilor

#pragma once

#include "FolderBrowserWindow.h"

class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;

namespace vigilor {

struct Settings;
class JpegReader;
class Ui;

// The image browser: a folder chooser and the folder's ".jpg" files on the
// left, the chosen picture at its natural size on the right. Closing hides it.
class ImageBrowser : public FolderBrowserWindow {
  Q_OBJECT

 public:
  // Reads `SnapFile` from `settings` each time it is shown.
  ImageBrowser(const Settings& settings, Ui& ui, const JpegReader& jpeg, QWidget* parent = nullptr);

  void setWorkspaceColours();
  void openSnapshotFolder();
  void onCloseClicked();
  void showSelectedPicture();
  void onFolderChanged();
  void selectFirstFile();

  QFrame* pictureFrame = nullptr;
  QScrollArea* pictureScroll = nullptr;
  QLabel* picture = nullptr;
  QPushButton* closeButton = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void emptyPicture();

  const Settings& settings_;
  const JpegReader& jpeg_;
};

}  // namespace vigilor

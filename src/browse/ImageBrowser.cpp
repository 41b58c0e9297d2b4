/*
 * Adds the picture side of the image browser to FolderBrowserWindow and reacts to the shared
 * parts. A folder change empties the picture. A press on the chooser selects the first file, and
 * the following release shows the selected file; a release in the list does the same. Each show by
 * the program reopens the snapshot folder. resizeEvent lays the fixed controls out against the
 * design size.
 */
#include "ImageBrowser.h"

#include "BrowserStatusBar.h"
#include "FileListView.h"
#include "FolderTreeCombo.h"
#include "JpegReader.h"
#include "Settings.h"
#include "ShownName.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>

namespace vigilor {
namespace {

// The design size the anchored controls are laid out against.
constexpr int kDesignWidth = 596;
constexpr int kDesignHeight = 371;

}  // namespace

ImageBrowser::ImageBrowser(const Settings& settings, Ui& ui, const JpegReader& jpeg,
                           QWidget* parent)
    : FolderBrowserWindow(ui, QStringLiteral("*.jpg"), 400, 50, parent),
      settings_(settings),
      jpeg_(jpeg) {
  setObjectName(QStringLiteral("imageBrowser"));
  setWindowTitle(QStringLiteral("Vigilor  Image Browser"));

  folderCombo->setToolTip(QStringLiteral("Selected = nil"));

  pictureFrame = new QFrame(this);
  pictureFrame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  pictureScroll = new QScrollArea(pictureFrame);
  pictureScroll->setFrameStyle(QFrame::NoFrame);
  pictureScroll->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // The label keeps the picture's own size, so a large picture scrolls rather than shrinks.
  pictureScroll->setWidgetResizable(false);
  picture = new QLabel;
  picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  pictureScroll->setWidget(picture);

  closeButton = new QPushButton(QStringLiteral("Close"), this);

  connect(folderCombo, &FolderTreeCombo::pathChanged, this, [this] { onFolderChanged(); });
  connect(folderCombo, &FolderTreeCombo::pressed, this, [this] { selectFirstFile(); });
  connect(folderCombo, &FolderTreeCombo::released, this, [this] { showSelectedPicture(); });
  connect(fileList, &FileListView::mouseReleased, this, [this] { showSelectedPicture(); });
  connect(closeButton, &QPushButton::clicked, this, [this] { onCloseClicked(); });

  setMinimumSize(kDesignWidth, kDesignHeight);
  resize(kDesignWidth, kDesignHeight);
  setWorkspaceColours();
}

void ImageBrowser::setWorkspaceColours() {
  // The work-space colour of its own, not the window's.
  pictureFrame->setAutoFillBackground(true);
  pictureScroll->viewport()->setAutoFillBackground(true);
  picture->setAutoFillBackground(false);
  QPalette palette = pictureFrame->palette();
  palette.setColor(QPalette::Window, palette.color(QPalette::Mid));
  pictureFrame->setPalette(palette);
  pictureScroll->viewport()->setPalette(palette);
}

void ImageBrowser::openSnapshotFolder() {
  folderCombo->openPath(folderOf(settings_.SnapFile));
  emptyPicture();
}

void ImageBrowser::onCloseClicked() { close(); }

void ImageBrowser::showSelectedPicture() {
  // With nothing selected, panel 0 ends on the folder; otherwise it ends on the selected file's
  // path.
  statusBar->setPanelText(0, QString());
  statusBar->setPanelText(0, shownName(folderCombo->path()));
  const QString path = fileList->selectedPath();
  if (path.isEmpty()) {
    return;
  }
  statusBar->setPanelText(0, shownName(path));
  QImage decoded;
  // A file that is not a JPEG leaves the picture as it was, without a word.
  if (jpeg_.read(path, decoded)) {
    picture->setPixmap(QPixmap::fromImage(decoded));
    // The label is sized to the picture, so the scroll area's range matches it.
    picture->resize(decoded.size());
  }
}

void ImageBrowser::onFolderChanged() {
  statusBar->setPanelText(0, shownName(folderCombo->path()));
  emptyPicture();
}

void ImageBrowser::selectFirstFile() {
  if (fileList->count() > 0) {
    fileList->setItemIndex(0);
  }
}

void ImageBrowser::emptyPicture() {
  picture->setPixmap(QPixmap());
  // A zero-sized label leaves the scroll area nothing to scroll.
  picture->resize(0, 0);
}

void ImageBrowser::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Shows sent by the window system, such as a restore, keep the current folder.
  if (!event->spontaneous()) {
    openSnapshotFolder();
  }
}

void ImageBrowser::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // At 800×500, grow is 204 and growDown is 129: the list is 398 tall, the picture frame 569×426,
  // and Close sits at y 445.
  const int grow = width() - kDesignWidth;
  const int growDown = height() - kDesignHeight;
  folderCombo->setGeometry(4, 4, 221, 22);
  fileList->setGeometry(4, 32, 221, 269 + growDown);
  pictureFrame->setGeometry(228, 4, 365 + grow, 297 + growDown);
  // The scroll area fills the frame inside its border.
  pictureScroll->setGeometry(pictureFrame->contentsRect());
  closeButton->setGeometry(24, 316 + growDown, 75, 25);
  placeStatusBar();
}

}  // namespace vigilor

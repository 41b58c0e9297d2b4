/*
 * Builds a standalone image browser that does not use FolderBrowserWindow. It creates its own
 * chooser, list, picture panel, status bar and file menu. It joins chooser and list through
 * linkFolderAndFiles before its own connections, and lays everything out in resizeEvent against
 * the design size. A press on the chooser selects the first file and the release shows the
 * selection; a release in the list does the same. A folder change empties the picture. Pictures
 * are decoded with readJpeg, and each show by the program reopens the snapshot folder.
 */
#include "TForm4.h"

#include "BrowserStatusBar.h"
#include "FileListView.h"
#include "FolderBrowsing.h"
#include "FolderTreeCombo.h"
#include "LibJpegReader.h"
#include "Settings.h"
#include "ShownName.h"

#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>

namespace vigilor {
namespace {

// The design size the anchored controls are laid out against.
constexpr int kDesignWidth = 596;
constexpr int kDesignHeight = 371;

}  // namespace

TForm4::TForm4(const Settings& settings, Ui& ui, QWidget* parent)
    : QWidget(parent, Qt::Window), settings_(settings) {
  setObjectName(QStringLiteral("Form4"));
  setWindowTitle(QStringLiteral("Vigilor  Image Browser"));

  LsDirTreeCombo281 = new FolderTreeCombo(this);
  LsDirTreeCombo281->setTreeHeight(240);
  LsDirTreeCombo281->setToolTip(QStringLiteral("Selected = nil"));

  LsFilelistView281 = new FileListView(ui, this);
  LsFilelistView281->setMask(QStringLiteral("*.jpg"));

  Panel1 = new QFrame(this);
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  ScrollBox1 = new QScrollArea(Panel1);
  ScrollBox1->setFrameStyle(QFrame::NoFrame);
  ScrollBox1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  ScrollBox1->setWidgetResizable(false);
  Image1 = new QLabel;
  Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  ScrollBox1->setWidget(Image1);

  Button1 = new QPushButton(QStringLiteral("Close"), this);
  StatusBar1 = new BrowserStatusBar(400, 50, this);

  PopupMenu1 = new QMenu(this);
  Delete1 = PopupMenu1->addAction(QStringLiteral("Delete"));
  mnuRename = PopupMenu1->addAction(QStringLiteral("Rename"));

  // Made before the connections below, so those handlers run after the list has moved to the new
  // folder.
  linkFolderAndFiles(*LsDirTreeCombo281, *LsFilelistView281, *PopupMenu1);
  connect(LsDirTreeCombo281, &FolderTreeCombo::pathChanged, this,
          [this] { LsDirTreeCombo281PathChange(); });
  connect(LsDirTreeCombo281, &FolderTreeCombo::pressed, this,
          [this] { LsDirTreeCombo281MouseDown(); });
  connect(LsDirTreeCombo281, &FolderTreeCombo::released, this,
          [this] { LsFilelistView281MouseUp(); });
  connect(LsFilelistView281, &FileListView::mouseReleased, this,
          [this] { LsFilelistView281MouseUp(); });
  connect(Delete1, &QAction::triggered, this, [this] { Delete1Click(); });
  connect(mnuRename, &QAction::triggered, this, [this] { mnuRenameClick(); });
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });

  setMinimumSize(kDesignWidth, kDesignHeight);
  resize(kDesignWidth, kDesignHeight);
  // Run last, after the widgets it colours exist.
  FormCreate();
}

void TForm4::FormCreate() {
  // The work-space colour of its own, not the window's.
  Panel1->setAutoFillBackground(true);
  ScrollBox1->viewport()->setAutoFillBackground(true);
  Image1->setAutoFillBackground(false);
  QPalette palette = Panel1->palette();
  palette.setColor(QPalette::Window, palette.color(QPalette::Mid));
  Panel1->setPalette(palette);
  ScrollBox1->viewport()->setPalette(palette);
}

void TForm4::FormShow() {
  LsDirTreeCombo281->openPath(folderOf(settings_.SnapFile));
  emptyPicture();
}

// Panel 0 takes what the bar leaves after 230 pixels; with a 596-wide bar that is 366.
void TForm4::FormResize() { StatusBar1->setPanelWidth(0, StatusBar1->width() - 230); }

void TForm4::Button1Click() { close(); }

void TForm4::LsFilelistView281MouseUp() {
  // With nothing selected, panel 0 ends on the folder; otherwise it ends on the file's path.
  StatusBar1->setPanelText(0, QString());
  StatusBar1->setPanelText(0, shownName(LsDirTreeCombo281->path()));
  const QString path = LsFilelistView281->selectedPath();
  if (path.isEmpty()) {
    return;
  }
  StatusBar1->setPanelText(0, shownName(path));
  QImage picture;
  // A file that is not a JPEG leaves the picture as it was, without a word.
  if (readJpeg(path, picture)) {
    Image1->setPixmap(QPixmap::fromImage(picture));
    // Sized to the picture; since the scroll area does not resize its widget, larger pictures
    // scroll at their own size.
    Image1->resize(picture.size());
  }
}

void TForm4::LsDirTreeCombo281PathChange() {
  StatusBar1->setPanelText(0, shownName(LsDirTreeCombo281->path()));
  emptyPicture();
}

void TForm4::LsDirTreeCombo281MouseDown() {
  if (LsFilelistView281->count() > 0) {
    LsFilelistView281->setItemIndex(0);
  }
}

void TForm4::Delete1Click() { LsFilelistView281->deleteSelected(); }

void TForm4::mnuRenameClick() { LsFilelistView281->renameSelected(); }

void TForm4::emptyPicture() {
  Image1->setPixmap(QPixmap());
  // A zero-sized label leaves nothing to scroll.
  Image1->resize(0, 0);
}

void TForm4::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Shows sent by the window system, such as restores, keep the folder; only shows by the program
  // reopen the snapshot folder.
  if (!event->spontaneous()) {
    FormShow();
  }
}

void TForm4::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int grow = width() - kDesignWidth;
  // At 596×371 both are 0. Each extra pixel of height lengthens the list and the picture panel,
  // and moves Close down.
  const int growDown = height() - kDesignHeight;
  LsDirTreeCombo281->setGeometry(4, 4, 221, 22);
  LsFilelistView281->setGeometry(4, 32, 221, 269 + growDown);
  Panel1->setGeometry(228, 4, 365 + grow, 297 + growDown);
  ScrollBox1->setGeometry(Panel1->contentsRect());
  Button1->setGeometry(24, 316 + growDown, 75, 25);
  const int barHeight = StatusBar1->sizeHint().height();
  StatusBar1->setGeometry(0, height() - barHeight, width(), barHeight);
  // Called after the bar's geometry is set, since FormResize reads its new width.
  FormResize();
}

}  // namespace vigilor

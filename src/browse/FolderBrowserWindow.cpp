/*
 * Creates the parts both browsers share and wires them in the constructor, before any derived
 * constructor adds its own connections. Menu actions go through deleteSelectedFiles and
 * renameSelectedFile, which pass the work to the list. Derived windows call placeStatusBar from
 * their own resize handling.
 */
#include "FolderBrowserWindow.h"

#include "BrowserStatusBar.h"
#include "FileListView.h"
#include "FolderTreeCombo.h"
#include "ShownName.h"

#include <QMenu>

namespace vigilor {
namespace {

constexpr int kTreeHeight = 240;
// What panel 0 leaves to the rest of the status bar.
constexpr int kBesidePanel0 = 230;

}  // namespace

FolderBrowserWindow::FolderBrowserWindow(Ui& ui, const QString& mask, int panel0Width,
                                         int panel1Width, QWidget* parent)
    : QWidget(parent, Qt::Window) {
  folderCombo = new FolderTreeCombo(this);
  folderCombo->setTreeHeight(kTreeHeight);
  fileList = new FileListView(ui, this);
  fileList->setMask(mask);
  statusBar = new BrowserStatusBar(panel0Width, panel1Width, this);

  fileMenu = new QMenu(this);
  deleteAction = fileMenu->addAction(QStringLiteral("Delete"));
  renameAction = fileMenu->addAction(QStringLiteral("Rename"));

  connect(folderCombo, &FolderTreeCombo::pathChanged, fileList,
          [this](const QString& folder) { fileList->setFolder(folder); });
  connect(fileList, &FileListView::upRequested, folderCombo,
          [this] { folderCombo->openPath(folderOf(folderCombo->path())); });
  fileList->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(fileList, &QWidget::customContextMenuRequested, fileMenu,
          [this](const QPoint& at) { fileMenu->popup(fileList->viewport()->mapToGlobal(at)); });
  connect(deleteAction, &QAction::triggered, this, [this] { deleteSelectedFiles(); });
  connect(renameAction, &QAction::triggered, this, [this] { renameSelectedFile(); });
}

void FolderBrowserWindow::deleteSelectedFiles() { fileList->deleteSelected(); }

void FolderBrowserWindow::renameSelectedFile() { fileList->renameSelected(); }

void FolderBrowserWindow::placeStatusBar() {
  const int barHeight = statusBar->sizeHint().height();
  statusBar->setGeometry(0, height() - barHeight, width(), barHeight);
  // With a 596-pixel bar, panel 0 gets 366 pixels. The width is read back from the bar, so its
  // geometry has to be set first.
  statusBar->setPanelWidth(0, statusBar->width() - kBesidePanel0);
}

}  // namespace vigilor

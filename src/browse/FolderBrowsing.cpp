/*
 * Gives the chooser-to-list wiring as a free function. Each connection ends when its sender or the
 * widget it acts on is destroyed. The lambdas hold references, so both widgets and the menu must
 * outlive the links.
 */
#include "FolderBrowsing.h"

#include "FileListView.h"
#include "FolderTreeCombo.h"
#include "ShownName.h"

#include <QMenu>

namespace vigilor {

void linkFolderAndFiles(FolderTreeCombo& folders, FileListView& files, QMenu& listMenu) {
  QObject::connect(&folders, &FolderTreeCombo::pathChanged, &files,
                   [&files](const QString& folder) { files.setFolder(folder); });
  QObject::connect(&files, &FileListView::upRequested, &folders,
                   [&folders] { folders.openPath(folderOf(folders.path())); });
  files.setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(
      &files, &QWidget::customContextMenuRequested, &listMenu,
      [&files, &listMenu](const QPoint& at) { listMenu.popup(files.viewport()->mapToGlobal(at)); });
}

}  // namespace vigilor

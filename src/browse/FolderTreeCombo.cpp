/*
 * Implements the folder chooser as a QComboBox holding one item, whose text names the current
 * folder. Its drop-down is a popup frame with a QTreeWidget in place of the usual list. The tree
 * has two roots, home and "/", and lists a folder's subfolders only when that folder is expanded.
 * Each drop-down discards what was listed, then walks down to the current folder. Clicking or
 * activating an item closes the popup and goes through openPath, the only place that changes path_
 * and emits pathChanged.
 */
#include "FolderTreeCombo.h"

#include "ByteText.h"
#include "FolderFiles.h"
#include "ShownName.h"

#include <QDir>
#include <QFrame>
#include <QMouseEvent>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vigilor {
namespace {

// Item data roles: the full path an item stands for, and whether its children have been listed.
constexpr int kPathRole = Qt::UserRole;
constexpr int kFilledRole = Qt::UserRole + 1;

QString itemPath(const QTreeWidgetItem* item) { return item->data(0, kPathRole).toString(); }

}  // namespace

FolderTreeCombo::FolderTreeCombo(QWidget* parent) : QComboBox(parent) {
  setEditable(false);
  // The single item whose text shows the current folder; it stays empty until a folder opens.
  addItem(QString());

  popup_ = new QFrame(this, Qt::Popup);
  popup_->setFrameStyle(QFrame::Box | QFrame::Plain);
  auto* layout = new QVBoxLayout(popup_);
  layout->setContentsMargins(1, 1, 1, 1);
  tree_ = new QTreeWidget(popup_);
  tree_->setHeaderHidden(true);
  tree_->setColumnCount(1);
  layout->addWidget(tree_);

  // The home folder by its bytes, like every other name here.
  const QByteArray homeBytes = qgetenv("HOME");
  const QString homePath = homeBytes.isEmpty() ? QDir::homePath() : textFromBytes(homeBytes);
  QTreeWidgetItem* home = addFolderItem(nullptr, homePath, homePath);
  QTreeWidgetItem* root = addFolderItem(nullptr, QStringLiteral("/"), QStringLiteral("/"));
  home->setIcon(0, style()->standardIcon(QStyle::SP_DirHomeIcon));
  root->setIcon(0, style()->standardIcon(QStyle::SP_DriveHDIcon));

  connect(tree_, &QTreeWidget::itemExpanded, this,
          [this](QTreeWidgetItem* item) { fillChildren(item); });
  connect(tree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
    hidePopup();
    openPath(itemPath(item));
  });
  connect(tree_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
    hidePopup();
    openPath(itemPath(item));
  });
}

bool FolderTreeCombo::openPath(const QString& folder) {
  QString wanted = folder;
  // Trailing slashes are dropped but a lone "/" stays: "/home/u//" becomes "/home/u".
  while (wanted.size() > 1 && wanted.endsWith(QLatin1Char('/'))) {
    wanted.chop(1);
  }
  // Returns true for the folder already shown. Returns false for a folder that fails the existence
  // check, or for an empty request while none is shown. Neither case emits.
  if (wanted == path_ || !folderExists(wanted)) {
    return wanted == path_ && !wanted.isEmpty();
  }
  path_ = wanted;
  setItemText(0, shownName(path_));
  emit pathChanged(path_);
  return true;
}

QTreeWidgetItem* FolderTreeCombo::addFolderItem(QTreeWidgetItem* parent, const QString& name,
                                                const QString& path) {
  auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree_);
  item->setText(0, shownName(name));
  item->setData(0, kPathRole, path);
  item->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
  // Filled when first expanded; until then it may have children.
  item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
  return item;
}

void FolderTreeCombo::fillChildren(QTreeWidgetItem* item) {
  if (item->data(0, kFilledRole).toBool()) {
    return;
  }
  // Marked before listing, so repeated expansions do not add the children twice; showPopup clears
  // the mark to list afresh.
  item->setData(0, kFilledRole, true);
  const QString folder = itemPath(item);
  const QStringList names = listFolder(folder, EntryKind::kFolders);
  for (const QString& name : names) {
    if (!name.startsWith(QLatin1Char('.'))) {
      addFolderItem(item, name, joinPath(folder, name));
    }
  }
  // Once listed, a folder with no subfolders loses its expand arrow.
  item->setChildIndicatorPolicy(item->childCount() > 0
                                    ? QTreeWidgetItem::ShowIndicator
                                    : QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

// Expands the tree down to the shown folder and selects it.
void FolderTreeCombo::revealCurrent() {
  if (path_.isEmpty()) {
    return;
  }
  QTreeWidgetItem* best = nullptr;
  for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
    QTreeWidgetItem* top = tree_->topLevelItem(i);
    const QString root = itemPath(top);
    // An empty name makes joinPath add the trailing slash, so root "/home/u" matches
    // "/home/u/pics" but not "/home/user".
    const bool inside = path_ == root || path_.startsWith(joinPath(root, QString()));
    // The longest matching root wins: for "/home/u/pics" both "/" and "/home/u" match, and
    // "/home/u" is used.
    if (inside && ((best == nullptr) || root.size() > itemPath(best).size())) {
      best = top;
    }
  }
  QTreeWidgetItem* item = best;
  while (item != nullptr && itemPath(item) != path_) {
    item->setExpanded(true);
    // Called directly so the children exist here whatever the expansion signal did; the filled
    // mark keeps it to one listing.
    fillChildren(item);
    QTreeWidgetItem* next = nullptr;
    for (int i = 0; i < item->childCount(); ++i) {
      const QString child = itemPath(item->child(i));
      // If no child matches, as for a folder under a dot-named one, the walk ends with nothing
      // selected.
      if (path_ == child || path_.startsWith(child + QLatin1Char('/'))) {
        next = item->child(i);
        break;
      }
    }
    item = next;
  }
  if (item) {
    tree_->setCurrentItem(item);
    tree_->scrollToItem(item);
  }
}

void FolderTreeCombo::showPopup() {
  // Read the folders afresh each time: they may have changed meanwhile.
  for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
    QTreeWidgetItem* top = tree_->topLevelItem(i);
    qDeleteAll(top->takeChildren());
    top->setData(0, kFilledRole, false);
    top->setExpanded(false);
  }
  revealCurrent();
  const QPoint below = mapToGlobal(QPoint(0, height()));
  popup_->setGeometry(below.x(), below.y(), std::max(width(), 300), treeHeight_);
  popup_->show();
  tree_->setFocus();
}

void FolderTreeCombo::hidePopup() { popup_->hide(); }

void FolderTreeCombo::mousePressEvent(QMouseEvent* event) {
  // The base handler is not called, so QComboBox's own list never opens on press.
  event->accept();
  emit pressed();
}

void FolderTreeCombo::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  emit released();
  // Only a release inside the combo drops the tree; a press dragged off it does not.
  if (rect().contains(event->position().toPoint())) {
    showPopup();
  }
}

}  // namespace vigilor

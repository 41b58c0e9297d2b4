/*
 * A list of the files in one folder, rebuilt by refresh from listFolder and filtered by the mask's
 * patterns; each item shows shownName but keeps the exact name under kNameRole, and every path is
 * built from that stored name. The flag filling_ marks the list's own item changes, so itemChanged
 * reaches finishRename only for the user's edits. The key handler sends commands to delete,
 * rename, copy, paste and new folder, which act on disk, report failures through ui_.showMessage
 * and then refresh. A folder watcher refreshes the list unless a name is being edited.
 */
#include "FileListView.h"

#include "ByteText.h"
#include "FolderFiles.h"
#include "NativeFile.h"
#include "ShownName.h"
#include "Ui.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QKeyEvent>
#include <QMimeData>
#include <QSet>
#include <QStyle>

#include <algorithm>

namespace vigilor {
namespace {

// Holds the real file name, which may differ from the text shown; setItemText never changes it.
constexpr int kNameRole = Qt::UserRole;
const QString kUriList = QStringLiteral("text/uri-list");
// What file managers put beside the URIs to tell a cut from a copy.
const QString kCopiedFiles = QStringLiteral("x-special/gnome-copied-files");

// A file URI from the path's exact bytes, so any name survives the clipboard.
QByteArray fileUri(const QString& path) {
  return "file://" + nativePath(path).toPercentEncoding("/");
}

QString pathOfUri(const QByteArray& uri) {
  if (!uri.startsWith("file://")) {
    return {};
  }
  QByteArray rest = uri.mid(7);
  // file://host/path: only the local host is ours.
  const qsizetype slash = rest.indexOf('/');
  // With no slash after the host part there is no path, and paste skips the line.
  if (slash < 0) {
    return {};
  }
  rest = rest.mid(slash);
  return textFromBytes(QByteArray::fromPercentEncoding(rest));
}

}  // namespace

FileListView::FileListView(Ui& ui, QWidget* parent) : QListWidget(parent), ui_(ui) {
  setViewMode(QListView::ListMode);
  setFlow(QListView::TopToBottom);
  setWrapping(true);
  setResizeMode(QListView::Adjust);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Items also change when refresh builds them and when a rename is reverted; filling_ is true
  // then, so those changes never count as renames.
  connect(this, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    if (!filling_) {
      finishRename(item);
    }
  });
  connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] {
    // A refresh would close an open name editor; F5 catches up later.
    if (!isRenaming()) {
      refresh();
    }
  });
}

void FileListView::setMask(const QString& mask) {
  mask_ = mask;
  patterns_.clear();
  // "*.jpg; *.jpeg;;" gives two patterns, because empty parts are skipped and spaces trimmed; each
  // anchored pattern ignores case, so "A.JPG" matches.
  for (const QString& part : mask.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
    const QString pattern = part.trimmed();
    if (!pattern.isEmpty()) {
      patterns_.emplace_back(QRegularExpression::wildcardToRegularExpression(pattern),
                             QRegularExpression::CaseInsensitiveOption);
    }
  }
  refresh();
}

void FileListView::setFolder(const QString& folder) {
  // The same folder keeps its items, selection and watch as they are.
  if (folder == folder_) {
    return;
  }
  folder_ = folder;
  // Only one folder is watched at a time.
  if (!watcher_.directories().isEmpty()) {
    watcher_.removePaths(watcher_.directories());
  }
  // The watcher takes names in Qt's encoding only; other folders are read
  // again on F5.
  if (!folder_.isEmpty() && QFile::encodeName(folder_) == nativePath(folder_)) {
    watcher_.addPath(folder_);
  }
  // Clearing first empties the selection, so refresh carries no selected names from the old folder
  // into the new one.
  clear();
  refresh();
}

bool FileListView::matches(const QString& name) const {
  // An empty mask, or one made only of ";", shows every file.
  if (patterns_.empty()) {
    return true;
  }
  // The expression engine refuses text with lone surrogates, which stand
  // for bytes that are not UTF-8; those never matter to a mask anyway.
  const QString text = shownName(name);
  return std::any_of(
      patterns_.begin(), patterns_.end(),
      [&text](const QRegularExpression& pattern) { return pattern.match(text).hasMatch(); });
}

QString FileListView::nameOf(const QListWidgetItem* item) {
  return item->data(kNameRole).toString();
}

void FileListView::refresh() {
  // Selection is saved by real names because clear deletes the items.
  QSet<QString> selected;
  for (const QListWidgetItem* item : selectedItems()) {
    selected.insert(nameOf(item));
  }
  filling_ = true;
  clear();
  if (!folder_.isEmpty()) {
    const QIcon icon = style()->standardIcon(QStyle::SP_FileIcon);
    for (const QString& name : listFolder(folder_, EntryKind::kFiles)) {
      if (!matches(name)) {
        continue;
      }
      auto* item = new QListWidgetItem(icon, shownName(name), this);
      item->setData(kNameRole, name);
      // The editable flag lets editItem open an editor; with no edit triggers, only renameSelected
      // does this.
      item->setFlags(item->flags() | Qt::ItemIsEditable);
      item->setSelected(selected.contains(name));
    }
  }
  filling_ = false;
}

// Prefers the current item when it is selected, or else the row of the first item selectedItems
// returns.
int FileListView::itemIndex() const {
  const QListWidgetItem* current = currentItem();
  if (current && current->isSelected()) {
    return row(current);
  }
  const QList<QListWidgetItem*> chosen = selectedItems();
  return chosen.isEmpty() ? -1 : row(chosen.first());
}

void FileListView::setItemIndex(int index) {
  // Any out-of-range index, -1 included, clears both the selection and the current item.
  if (index < 0 || index >= count()) {
    clearSelection();
    setCurrentItem(nullptr);
    return;
  }
  // ClearAndSelect leaves this row as the only selected one.
  setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
}

QString FileListView::selectedPath() const {
  const int index = itemIndex();
  return index < 0 ? QString() : joinPath(folder_, nameOf(item(index)));
}

// Walks the rows in order, so the paths come out in list order.
QStringList FileListView::selectedPaths() const {
  QStringList paths;
  for (int i = 0; i < count(); ++i) {
    if (item(i)->isSelected()) {
      paths << joinPath(folder_, nameOf(item(i)));
    }
  }
  return paths;
}

void FileListView::deleteSelected() {
  const QStringList paths = selectedPaths();
  if (paths.isEmpty()) {
    return;
  }
  // The last path part, so "/v/snap 3.jpg" is asked about as "snap 3.jpg".
  const QString question =
      paths.size() == 1 ? QStringLiteral("Move \"%1\" to the Trash?")
                              .arg(shownName(paths.first().section(QLatin1Char('/'), -1)))
                        : QStringLiteral("Move these %1 files to the Trash?").arg(paths.size());
  if (ui_.showMessage(question, MessageButtons::kYesNo) != MessageAnswer::kYes) {
    return;
  }
  // Stops at the first failure; files already moved stay in the Trash, and refresh shows what is
  // left.
  for (const QString& path : paths) {
    QString error;
    if (!moveToTrash(path, &error)) {
      ui_.showMessage(
          QStringLiteral("Cannot move \"%1\" to the Trash: %2").arg(shownName(path), error));
      break;
    }
  }
  refresh();
}

void FileListView::renameSelected() {
  const int index = itemIndex();
  if (index < 0) {
    return;
  }
  QListWidgetItem* chosen = item(index);
  const QString path = joinPath(folder_, nameOf(chosen));
  if (isReadOnlyFile(path)) {
    ui_.showMessage(QStringLiteral("\"%1\" is read-only and cannot be renamed.")
                        .arg(shownName(nameOf(chosen))));
    return;
  }
  setCurrentItem(chosen);
  editItem(chosen);
}

void FileListView::finishRename(QListWidgetItem* changed) {
  const QString oldName = nameOf(changed);
  const QString typed = changed->text();
  // Sets the old text back under filling_ so the change does not come back here.
  const auto revert = [&] {
    filling_ = true;
    changed->setText(shownName(oldName));
    filling_ = false;
  };
  // Unchanged or empty text costs no disk work.
  if (typed == shownName(oldName) || typed.isEmpty()) {
    revert();
    return;
  }
  QString refusal;
  const QString target = joinPath(folder_, typed);
  QString error;
  // Checks run in order: a valid name, then no existing target, then the rename, which itself
  // refuses to replace a file.
  if (typed.contains(QLatin1Char('/')) || typed == QStringLiteral(".") ||
      typed == QStringLiteral("..")) {
    refusal = QStringLiteral("A file name cannot contain \"/\" or be \".\" or \"..\".");
  } else if (fileExists(target)) {
    refusal = QStringLiteral("Cannot rename \"%1\": a file named \"%2\" already exists.")
                  .arg(shownName(oldName), typed);
  } else if (!renameWithoutReplacing(joinPath(folder_, oldName), target, &error)) {
    refusal =
        QStringLiteral("Cannot rename \"%1\" to \"%2\": %3").arg(shownName(oldName), typed, error);
  }
  if (!refusal.isEmpty()) {
    revert();
    ui_.showMessage(refusal);
    return;
  }
  // setData fires itemChanged too, so filling_ guards the store of the new name.
  filling_ = true;
  changed->setData(kNameRole, typed);
  filling_ = false;
  // A name the mask no longer takes leaves the list.
  if (!matches(typed)) {
    refresh();
  }
}

void FileListView::copySelected(bool cut) {
  const QStringList paths = selectedPaths();
  if (paths.isEmpty()) {
    return;
  }
  QByteArray uris;
  for (const QString& path : paths) {
    uris += fileUri(path) + "\r\n";
  }
  auto* mime = new QMimeData;
  mime->setData(kUriList, uris);
  mime->setData(kCopiedFiles, (cut ? QByteArray("cut\n") : QByteArray("copy\n")) +
                                  uris.trimmed().replace("\r\n", "\n"));
  // The clipboard takes ownership of mime.
  QApplication::clipboard()->setMimeData(mime);
}

void FileListView::paste() {
  const QMimeData* mime = QApplication::clipboard()->mimeData();
  if (!mime || folder_.isEmpty()) {
    return;
  }
  // Only the copied-files format can say cut; a plain URI list is always pasted as a copy.
  QByteArray list = mime->data(kCopiedFiles);
  bool cut = false;
  if (!list.isEmpty()) {
    cut = list.startsWith("cut\n");
    // Drops the "cut" or "copy" line.
    list = list.mid(list.indexOf('\n') + 1);
  } else {
    list = mime->data(kUriList);
  }
  for (QByteArray line : list.split('\n')) {
    // trimmed also removes the "\r" of CRLF lines; lines starting with "#" are comments in a URI
    // list.
    line = line.trimmed();
    if (line.isEmpty() || line.startsWith('#')) {
      continue;
    }
    const QString source = pathOfUri(line);
    if (source.isEmpty()) {
      continue;
    }
    // Keeps the source's file name; a file pasted into its own folder maps to itself and is
    // skipped without a message.
    const QString target = joinPath(folder_, source.section(QLatin1Char('/'), -1));
    if (target == source) {
      continue;
    }
    QString error;
    bool done = false;
    // An existing target is refused, never overwritten.
    if (fileExists(target)) {
      error = QStringLiteral("a file with that name already exists.");
    } else if (cut) {
      done = moveWithoutReplacing(source, target, &error);
    } else {
      done = copyWithoutReplacing(source, target, &error);
    }
    // The first failure ends the paste: earlier files stay pasted, and a cut leaves the clipboard
    // as it was.
    if (!done) {
      ui_.showMessage(QStringLiteral("Cannot paste \"%1\": %2").arg(shownName(source), error));
      refresh();
      return;
    }
  }
  // Moved files are no longer where the clipboard says.
  if (cut) {
    QApplication::clipboard()->clear();
  }
  refresh();
}

void FileListView::newFolder() {
  if (folder_.isEmpty()) {
    return;
  }
  QString name = QStringLiteral("New Folder");
  // Tries "New Folder", then "New Folder (2)", "New Folder (3)" until a name is free.
  for (int n = 2; fileExists(joinPath(folder_, name)); ++n) {
    name = QStringLiteral("New Folder (%1)").arg(n);
  }
  QString error;
  if (!makeFolder(joinPath(folder_, name), &error)) {
    ui_.showMessage(QStringLiteral("Cannot create a folder: %1").arg(error));
  }
}

void FileListView::keyPressEvent(QKeyEvent* event) {
  // While a name editor is open, every key goes to it, so Delete or F2 edits text there.
  if (state() == QAbstractItemView::EditingState) {
    QListWidget::keyPressEvent(event);
    return;
  }
  // Exact matches: Ctrl+Shift+C does not copy, and Shift+Delete does not delete.
  const bool ctrl = event->modifiers() == Qt::ControlModifier;
  const bool plain = event->modifiers() == Qt::NoModifier;
  switch (event->key()) {
    case Qt::Key_Delete:
      if (plain) {
        return deleteSelected();
      }
      break;
    case Qt::Key_F2:
      if (plain) {
        return renameSelected();
      }
      break;
    case Qt::Key_F5:
      if (plain) {
        return refresh();
      }
      break;
    case Qt::Key_Backspace:
      if (plain) {
        // The owner of the list decides what going up means.
        emit upRequested();
        return;
      }
      break;
    case Qt::Key_C:
      if (ctrl) {
        return copySelected(false);
      }
      break;
    case Qt::Key_X:
      if (ctrl) {
        return copySelected(true);
      }
      break;
    case Qt::Key_V:
      if (ctrl) {
        return paste();
      }
      break;
    case Qt::Key_N:
      if (ctrl) {
        return newFolder();
      }
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Enter opens nothing.
      event->accept();
      return;
    default:
      break;
  }
  // Everything else, Ctrl+A among it, gets the list's own handling.
  QListWidget::keyPressEvent(event);
}

void FileListView::mouseReleaseEvent(QMouseEvent* event) {
  // Runs the base handler first, so whoever hears mouseReleased sees the updated selection.
  QListWidget::mouseReleaseEvent(event);
  emit mouseReleased();
}

}  // namespace vigilor

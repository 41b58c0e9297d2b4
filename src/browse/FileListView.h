#pragma once

#include <QFileSystemWatcher>
#include <QListWidget>
#include <QRegularExpression>

#include <vector>

namespace vigilor {

class Ui;

// The files of one folder that match a mask ("*.jpg", or several patterns
// joined by ";"), in columns, with the file commands of a file manager:
// Delete (to the Trash), F2 rename in place, F5 refresh, Backspace up one
// folder, Ctrl+A select all, Ctrl+C / Ctrl+X / Ctrl+V files, Ctrl+N new
// folder. A double click or Enter opens nothing. Names are read and used by
// their exact bytes. The list follows changes in the folder.
class FileListView : public QListWidget {
  Q_OBJECT

 public:
  explicit FileListView(Ui& ui, QWidget* parent = nullptr);

  void setMask(const QString& mask);
  QString mask() const { return mask_; }
  void setFolder(const QString& folder);
  QString folder() const { return folder_; }
  // Reads the folder again, keeping the selected names selected.
  void refresh();

  // The index of the selected item, or -1; setting -1 clears the selection.
  int itemIndex() const;
  void setItemIndex(int index);
  // The full path of the selected file, empty when none is selected.
  QString selectedPath() const;
  QStringList selectedPaths() const;

  bool isRenaming() const { return state() == QAbstractItemView::EditingState; }

  void deleteSelected();
  void renameSelected();
  void copySelected(bool cut);
  void paste();
  void newFolder();

 signals:
  void upRequested();
  void mouseReleased();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool matches(const QString& name) const;
  static QString nameOf(const QListWidgetItem* item);
  void finishRename(QListWidgetItem* changed);

  Ui& ui_;
  QString mask_;
  std::vector<QRegularExpression> patterns_;
  QString folder_;
  bool filling_ = false;
  // New snapshots and recordings appear while the list is open.
  QFileSystemWatcher watcher_;
};

}  // namespace vigilor

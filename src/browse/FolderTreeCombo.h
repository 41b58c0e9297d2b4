#pragma once

#include <QComboBox>

class QFrame;
class QTreeWidget;
class QTreeWidgetItem;

namespace vigilor {

// A folder chooser: a read-only combo box whose drop-down is a folder tree.
// It starts on no folder; opening a folder that does not exist, or the one
// already shown, changes nothing. Folder names are read by their exact bytes.
class FolderTreeCombo : public QComboBox {
  Q_OBJECT

 public:
  explicit FolderTreeCombo(QWidget* parent = nullptr);

  QString path() const { return path_; }
  // Returns whether the folder is now shown.
  bool openPath(const QString& folder);
  void setTreeHeight(int pixels) { treeHeight_ = pixels; }

  void showPopup() override;
  void hidePopup() override;
  QTreeWidget* tree() const { return tree_; }

 signals:
  void pathChanged(const QString& folder);
  void pressed();
  void released();

 protected:
  // The tree drops down on release, so press and release both reach the window.
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QTreeWidgetItem* addFolderItem(QTreeWidgetItem* parent, const QString& name, const QString& path);
  void fillChildren(QTreeWidgetItem* item);
  void revealCurrent();

  QString path_;
  int treeHeight_ = 240;
  QFrame* popup_ = nullptr;
  QTreeWidget* tree_ = nullptr;
};

}  // namespace vigilor

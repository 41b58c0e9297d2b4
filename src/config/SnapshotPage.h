#pragma once

#include "PageContext.h"
#include "PageWidgets.h"

#include <QWidget>

namespace vigilor {

// "Snapshot": the snapshot file, its naming rule and the two delays.
class SnapshotPage : public QWidget {
  Q_OBJECT

 public:
  SnapshotPage(PageContext& context, QWidget* parent);

  void load(const Settings& settings, bool autoSource);
  // The values that closing the dialog takes over.
  void takeOver(Settings& settings) const;

  void btnSnapBrowseClick();
  void btnResetClick();
  void edSnapFileChange();
  void spSnapWaitChange();
  void spSnapWaitKeyDown(Qt::KeyboardModifiers modifiers, int key);
  void spSnapWaitKeyUp();

  QLineEdit* edSnapFile;
  QPushButton* btnSnapBrowse;
  QRadioButton* rbOverwriteSnap;
  QRadioButton* rbIncSnap;
  QRadioButton* rbDateTime;
  QPushButton* btnReset;
  QCheckBox* cbStartSnapAuto;
  SpinEdit* spDelay;
  SpinEdit* spSnapWait;
  QLabel* Panel1;

 private:
  PageContext& context_;
};

}  // namespace vigilor

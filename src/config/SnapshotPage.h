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

  void browseForFile();
  void resetCounter();
  void onFileNameEdited();
  void onHoldChanged();
  void onHoldKeyPressed(Qt::KeyboardModifiers modifiers, int key);
  void onHoldKeyReleased();

  QLineEdit* fileEdit;
  QPushButton* browseButton;
  QRadioButton* overwriteRadio;
  QRadioButton* incrementRadio;
  QRadioButton* dateTimeRadio;
  QPushButton* resetCounterButton;
  QCheckBox* autoStartCheck;
  SpinEdit* delayMsSpin;
  SpinEdit* holdSecondsSpin;
  QLabel* holdReadout;

 private:
  PageContext& context_;
};

}  // namespace vigilor

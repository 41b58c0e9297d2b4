#pragma once

#include "PageContext.h"
#include "PageWidgets.h"

#include <QWidget>

namespace vigilor {

// "FTP": the server, the folder and how often to upload.
class FtpPage : public QWidget {
  Q_OBJECT

 public:
  FtpPage(PageContext& context, QWidget* parent);

  void load(const Settings& settings);
  void takeOver(Settings& settings) const;
  // "Overwrite previous" reaches the settings only through "Apply".
  void takeOverOverwrite(Settings& settings) const;

  void onEnableToggled();
  void onDirectoryLeft();
  void onInhibitChanged();
  void onShown();

  QCheckBox* enableCheck;
  QLabel* debugMark;  // "Debug Mode"
  QLineEdit* serverEdit;
  QLineEdit* userEdit;
  QLineEdit* passwordEdit;
  QLineEdit* directoryEdit;
  QCheckBox* rememberPasswordCheck;
  QRadioButton* firstSnapshotOnlyRadio;
  QRadioButton* everySnapshotRadio;
  QCheckBox* overwriteCheck;
  SpinEdit* inhibitSecondsSpin;
  QLabel* inhibitReadout;
  // The pinned certificate's SHA-256; the Test fills it when asked to.
  QLineEdit* certificateEdit;
  QPushButton* testButton;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  PageContext& context_;
};

}  // namespace vigilor

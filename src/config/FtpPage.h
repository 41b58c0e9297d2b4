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

  void cbFTPClick();
  void edFTPDirectoryExit();
  void spFTPInhibitChange();
  void TabSheet5Show();

  QCheckBox* cbFTP;
  QLabel* Label34;  // "Debug Mode"
  QLineEdit* edFTPServer;
  QLineEdit* edFTPUser;
  QLineEdit* edFTPPass;
  QLineEdit* edFTPDirectory;
  QCheckBox* cbFTPRemPass;
  QRadioButton* rbFTP1st;
  QRadioButton* rbFTPEvery;
  QCheckBox* cbFTPOverwrite;
  SpinEdit* spFTPInhibit;
  QLabel* Panel3;
  QPushButton* btnTestFTP;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  PageContext& context_;
};

}  // namespace vigilor

#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

namespace vigilor {

class Shell;
class Ui;

// The About box: the program's name, version and build date, a link that
// opens the user manual, and the licence.
class AboutBox : public QDialog {
  Q_OBJECT

 public:
  // `manualPath` is the manual the link opens (the help file the main window
  // writes beside the program); `ui` tells when it cannot be shown.
  AboutBox(Shell& shell, Ui& ui, QString manualPath, QWidget* parent = nullptr);

  void onOkClicked();
  void openManual();
  void onLinkHovered();
  void onLinkLeft();

  QFrame* frame = nullptr;
  QLabel* titleLabel = nullptr;
  QLabel* versionLabel = nullptr;
  QLabel* manualLink = nullptr;
  QLabel* licenceLabel = nullptr;
  QPushButton* okButton = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void setLinkColour(Qt::GlobalColor colour);

  Shell& shell_;
  Ui& ui_;
  QString manualPath_;
};

}  // namespace vigilor

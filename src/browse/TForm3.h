#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

namespace vigilor {

class Shell;

// The About box: the program's name, version and build date, and a link that
// opens the user manual.
class TForm3 : public QDialog {
  Q_OBJECT

 public:
  // `manualPath` is the manual the link opens (the help file the main window
  // writes beside the program).
  TForm3(Shell& shell, QString manualPath, QWidget* parent = nullptr);

  void Button1Click();
  void Label3Click();
  void Label3MouseMove();
  void Label3MouseLeave();

  QFrame* Panel1 = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;
  QPushButton* Button1 = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void setLinkColour(Qt::GlobalColor colour);

  Shell& shell_;
  QString manualPath_;
};

}  // namespace vigilor

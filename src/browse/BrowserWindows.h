#pragma once

#include <QDialog>
#include <QWidget>

namespace vigilor {

// The About box.
class TForm3 : public QDialog {
  Q_OBJECT

 public:
  explicit TForm3(QWidget* parent = nullptr);
};

// The image browser, a window of its own beside the main window.
class TForm4 : public QWidget {
  Q_OBJECT

 public:
  explicit TForm4(QWidget* parent = nullptr);
};

// The video browser, a window of its own beside the main window.
class TForm5 : public QWidget {
  Q_OBJECT

 public:
  explicit TForm5(QWidget* parent = nullptr);
};

}  // namespace vigilor

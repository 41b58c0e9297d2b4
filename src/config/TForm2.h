#pragma once

#include <QDialog>

namespace vigilor {

// The configuration dialog. Its pages are filled in by their own classes.
class TForm2 : public QDialog {
  Q_OBJECT

 public:
  explicit TForm2(QWidget* parent = nullptr);
};

}  // namespace vigilor

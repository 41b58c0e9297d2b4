#include "TForm2.h"

namespace vigilor {

TForm2::TForm2(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Form2"));
  setWindowTitle(QStringLiteral("Vigilor Configuration"));
  setFixedSize(348, 417);
}

}  // namespace vigilor

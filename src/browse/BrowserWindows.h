#pragma once

#include "TForm3.h"
#include "TForm4.h"

#include <QWidget>

namespace vigilor {

// The video browser, a window of its own beside the main window.
class TForm5 : public QWidget {
  Q_OBJECT

 public:
  explicit TForm5(QWidget* parent = nullptr);
};

}  // namespace vigilor

/*
 * Builds the bare top-level TForm5 window at its 596 by 371 minimum size.
 */
#include "BrowserWindows.h"

namespace vigilor {

TForm5::TForm5(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("Form5"));
  setWindowTitle(QStringLiteral("Vigilor  Video Browser"));
  setMinimumSize(596, 371);
  resize(596, 371);
}

}  // namespace vigilor

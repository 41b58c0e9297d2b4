#pragma once

#include "ConfigHost.h"
#include "Ui.h"

#include <QPoint>

#include <functional>

namespace vigilor {

// What every page of the dialog reaches: the main window, the user, and the
// dialog's own shared handlers and state.
struct PageContext {
  ConfigHost& host;
  Ui& ui;
  std::function<void()> commonChange;  // the dialog's common change handler
  std::function<void()> enableApply;
  // The controls are being filled from the settings (once, at creation).
  std::function<bool()> loading;
  std::function<bool()> dialogVisible;
  // The dialog's top-left corner on the screen.
  std::function<QPoint()> dialogPosition;
};

}  // namespace vigilor

#pragma once

#include "ConfigDialog.h"
#include "MainWindowFixture.h"

#include <QTimer>

#include <functional>

namespace vigilor::test {

// The real main window with the real configuration dialog, built as the
// program entry builds them, on a scripted Ui and a manual clock.
struct ConfigDialogFixture : MainWindowFixture {
  ConfigDialog* dialog = nullptr;  // owned by the main window

  void createDialog(const QByteArray& ini = {}) {
    if (!ini.isEmpty()) {
      writeIni(ini);
    }
    createAndShow();
    dialog = new ConfigDialog(*form, ui, clock, form.get());
    form->setCompanionWindows(dialog, nullptr, nullptr, nullptr);
  }
  // Opens the dialog with `open` (the toolbar button unless told), runs
  // `whileOpen` inside its modal loop, then presses "OK".
  void openAndClose(const std::function<void()>& whileOpen,
                    const std::function<void()>& open = {}) {
    QTimer::singleShot(0, dialog, [this, whileOpen] {
      if (whileOpen) whileOpen();
      dialog->okButton->click();
    });
    if (open) {
      open();
    } else {
      form->openConfigDialog();
    }
  }
  Settings& settings() { return form->settings(); }
};

}  // namespace vigilor::test

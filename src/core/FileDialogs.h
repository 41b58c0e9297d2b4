#pragma once

#include "Ui.h"

#include <QString>

namespace vigilor {

// The save dialogs for snapshot and video files, shared by the main window's
// file commands, the recording control and the configuration dialog's browse
// buttons.
FileDialogOptions SnapshotSaveDialog(const QString& snapFile);
FileDialogOptions VideoSaveDialog(const QString& initialDir, const QString& videoFile);

}  // namespace vigilor

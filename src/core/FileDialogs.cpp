/*
 * Fills the save-dialog options for snapshots and videos, each with its file preselected and a
 * default extension. The snapshot dialog opens in that file's own folder, while the video dialog
 * opens in a folder the caller passes. Filters pair a description with a pattern, separated by
 * "|".
 */
#include "FileDialogs.h"

#include <QFileInfo>

namespace vigilor {

FileDialogOptions SnapshotSaveDialog(const QString& snapFile) {
  FileDialogOptions options;
  options.initialDir = QFileInfo(snapFile).absolutePath();
  options.fileName = snapFile;
  options.filter = QStringLiteral("JPEG (*.jpg)|*.jpg");
  options.defaultExtension = QStringLiteral(".jpg");
  return options;
}

FileDialogOptions VideoSaveDialog(const QString& initialDir, const QString& videoFile) {
  FileDialogOptions options;
  options.initialDir = initialDir;
  options.fileName = videoFile;
  options.filter = QStringLiteral("AVI video (*.avi)|*.avi|MP4 video (*.mp4)|*.mp4");
  options.defaultExtension = QStringLiteral(".avi");
  return options;
}

}  // namespace vigilor

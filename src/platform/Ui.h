#pragma once

#include "CompressionChoice.h"

#include <QPoint>
#include <QString>

#include <optional>

namespace vigilor {

enum class MessageButtons { Ok = 1, YesNo };
enum class MessageAnswer { Ok = 1, Yes, No };

// What a file dialog starts with. The filter uses the "Text|*.ext|Text|*.ext"
// form the settings dialog stores; the implementation translates it.
struct FileDialogOptions {
  QString title;
  QString initialDir;
  QString fileName;
  QString filter;
  QString defaultExtension;  // with the dot, e.g. ".jpg"; added when none was typed
};

// Everything the windows ask of the user goes through here, so tests can
// script the answers and read back every text that was shown.
class Ui {
 public:
  virtual ~Ui() = default;

  // Modal; returns when the user has answered. A position places the box's
  // top-left corner in screen coordinates; without one it is centred.
  virtual MessageAnswer showMessage(const QString& text,
                                    MessageButtons buttons = MessageButtons::Ok,
                                    std::optional<QPoint> position = std::nullopt) = 0;
  virtual void beep() = 0;

  // Empty when the user cancels.
  virtual std::optional<QString> askOpenFileName(const FileDialogOptions& options) = 0;
  virtual std::optional<QString> askSaveFileName(const FileDialogOptions& options) = 0;

  // The video compression dialog, starting from `initial`. Empty when the
  // user cancels.
  virtual std::optional<CompressionChoice> askVideoCompression(
      const CompressionChoice& initial) = 0;
};

}  // namespace vigilor

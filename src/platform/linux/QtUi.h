#pragma once

#include "Ui.h"

#include <functional>

class QWidget;

namespace vigilor {

// Message boxes and file dialogs of Qt Widgets.
class QtUi final : public Ui {
 public:
  // Dialogs are parented to the widget the function returns when it is called
  // (the main window once it exists).
  explicit QtUi(std::function<QWidget*()> parentWidget = nullptr);

  MessageAnswer presentMessage(const QString& text, MessageButtons buttons,
                               std::optional<QPoint> position) override;
  void beep() override;
  std::optional<QString> askOpenFileName(const FileDialogOptions& options) override;
  std::optional<QString> askSaveFileName(const FileDialogOptions& options) override;
  std::optional<FontChoice> askFont(const FontChoice& initial) override;
  std::optional<QColor> askColour(const QColor& initial) override;
  std::optional<CompressionAnswer> askVideoCompression(const CompressionChoice& initial,
                                                       bool cameraStreamOffered) override;
  std::optional<NetworkCamera> askNetworkCamera(const NetworkCameraEdit& edit) override;

  // "JPEG (*.jpg)|*.jpg" becomes "JPEG (*.jpg)"; pairs are joined with ";;".
  static QString toQtFilter(const QString& pipeFilter);
  // Adds the default extension when the chosen name has none.
  static QString withDefaultExtension(const QString& path, const QString& extension);
  // The extension a Qt filter of one pattern stands for ("MP4 video (*.mp4)"
  // gives ".mp4"); empty for several patterns or a wildcard one.
  static QString filterExtension(const QString& qtFilter);

 private:
  QWidget* parent() const;
  std::function<QWidget*()> parentWidget_;
};

}  // namespace vigilor

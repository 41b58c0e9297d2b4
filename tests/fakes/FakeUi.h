#pragma once

#include "Ui.h"

#include <QList>
#include <QStringList>

#include <deque>
#include <functional>

namespace vigilor::test {

// Answers dialogs from a script and records every text shown. A message with
// Yes/No takes the next scripted answer (No when none is left); a file dialog
// takes the next scripted file name (cancel when none is left, or for a
// null QString).
class FakeUi final : public Ui {
 public:
  struct Message {
    QString text;
    MessageButtons buttons;
    std::optional<QPoint> position;
  };

  MessageAnswer presentMessage(const QString& text, MessageButtons buttons,
                               std::optional<QPoint> position) override;
  void beep() override { ++beeps; }
  std::optional<QString> askOpenFileName(const FileDialogOptions& options) override;
  std::optional<QString> askSaveFileName(const FileDialogOptions& options) override;
  // The next scripted answer, or cancel when none is left.
  std::optional<FontChoice> askFont(const FontChoice& initial) override;
  std::optional<QColor> askColour(const QColor& initial) override;
  // Takes the next scripted choice (nullopt: cancel); with none left, OK on
  // what the dialog starts with. "Use this choice without asking" is ticked
  // on every OK while compressionUseWithoutAsking is set.
  std::optional<CompressionAnswer> askVideoCompression(const CompressionChoice& initial,
                                                       bool cameraStreamOffered) override;

  // Takes the next scripted camera (nullopt: cancel; cancel when none is
  // left). A camera the dialog's check refuses is recorded in
  // cameraRefusals and cancels.
  std::optional<NetworkCamera> askNetworkCamera(const NetworkCameraEdit& edit) override;

  QStringList texts() const;

  std::deque<MessageAnswer> answers;
  std::deque<QString> fileAnswers;
  QList<Message> messages;
  QList<FileDialogOptions> fileDialogs;
  std::deque<FontChoice> fontAnswers;
  QList<FontChoice> fontDialogs;
  std::deque<QColor> colourAnswers;
  QList<QColor> colourDialogs;
  std::deque<std::optional<CompressionChoice>> compressionAnswers;
  QList<CompressionChoice> compressionDialogs;
  bool compressionUseWithoutAsking = false;
  QList<bool> cameraStreamOffers;  // per compression dialog
  std::deque<std::optional<NetworkCamera>> cameraAnswers;
  QList<NetworkCamera> cameraDialogs;  // what each camera dialog started with
  QStringList cameraRefusals;
  int beeps = 0;
  // Runs while a message is "open", as a nested event loop would.
  std::function<void(const QString&)> whileMessageShown;
};

}  // namespace vigilor::test

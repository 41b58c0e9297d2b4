#include "FakeUi.h"

namespace vigilor::test {

MessageAnswer FakeUi::presentMessage(const QString& text, MessageButtons buttons,
                                     std::optional<QPoint> position) {
  // Record first: the hook may show a further message, and the outer one must stay ahead of it in
  // messages.
  messages.append({text, buttons, position});
  if (whileMessageShown) {
    whileMessageShown(text);
  }
  // OK-only messages never take from answers, so scripted Yes/No answers line up only with
  // messages that offer a choice; an OK message between two questions leaves both answers for the
  // questions.
  if (buttons == MessageButtons::kOk) {
    return MessageAnswer::kOk;
  }
  if (answers.empty()) {
    return MessageAnswer::kNo;
  }
  const MessageAnswer answer = answers.front();
  answers.pop_front();
  return answer;
}

std::optional<QString> FakeUi::askOpenFileName(const FileDialogOptions& options) {
  fileDialogs.append(options);
  if (fileAnswers.empty()) {
    return std::nullopt;
  }
  const QString answer = fileAnswers.front();
  fileAnswers.pop_front();
  // isNull, not isEmpty: an empty but non-null QString is handed back as a chosen name.
  if (answer.isNull()) {
    return std::nullopt;
  }
  return answer;
}

std::optional<QString> FakeUi::askSaveFileName(const FileDialogOptions& options) {
  // Save dialogs share the open dialogs' queue and record list, so a test scripting both kinds
  // pushes names into fileAnswers in call order.
  return askOpenFileName(options);
}

namespace {
template <typename T>
std::optional<T> takeNext(std::deque<T>& answers) {
  if (answers.empty()) {
    return std::nullopt;
  }
  // Copied before pop_front, which destroys the front element.
  T answer = answers.front();
  answers.pop_front();
  return answer;
}
}  // namespace

std::optional<FontChoice> FakeUi::askFont(const FontChoice& initial) {
  fontDialogs.append(initial);
  return takeNext(fontAnswers);
}

std::optional<QColor> FakeUi::askColour(const QColor& initial) {
  colourDialogs.append(initial);
  return takeNext(colourAnswers);
}

std::optional<CompressionAnswer> FakeUi::askVideoCompression(const CompressionChoice& initial,
                                                             bool cameraStreamOffered) {
  compressionDialogs.append(initial);
  cameraStreamOffers.append(cameraStreamOffered);
  // Starting from initial gives OK on the starting choice once the script runs out; a scripted
  // nullopt overwrites it and cancels.
  std::optional<CompressionChoice> choice = initial;
  if (!compressionAnswers.empty()) {
    choice = compressionAnswers.front();
    compressionAnswers.pop_front();
  }
  if (!choice) {
    return std::nullopt;
  }
  // The flag is read at each call, not queued, so one setting covers every later OK.
  return CompressionAnswer{*choice, compressionUseWithoutAsking};
}

std::optional<NetworkCamera> FakeUi::askNetworkCamera(const NetworkCameraEdit& edit) {
  cameraDialogs.append(edit.camera);
  if (cameraAnswers.empty()) {
    return std::nullopt;
  }
  const std::optional<NetworkCamera> answer = cameraAnswers.front();
  cameraAnswers.pop_front();
  // The check runs only on a scripted camera, not on a scripted cancel.
  if (answer && edit.check) {
    const QString refusal = edit.check(*answer);
    if (!refusal.isEmpty()) {
      cameraRefusals.append(refusal);
      return std::nullopt;
    }
  }
  return answer;
}

QStringList FakeUi::texts() const {
  QStringList result;
  for (const auto& message : messages) {
    result << message.text;
  }
  return result;
}

}  // namespace vigilor::test

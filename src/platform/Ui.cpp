#include "Ui.h"

namespace vigilor {

namespace {

// Removes `key` from `open` however the box ends, so a later failure is shown
// again. A scope guard, never copied; declaring the copies would cost it its
// braced initialisation.
template <typename Key>
struct OpenBoxMark {  // NOLINT(cppcoreguidelines-special-member-functions)
  std::set<Key>& open;
  const Key& key;
  ~OpenBoxMark() { open.erase(key); }
};

}  // namespace

MessageAnswer Ui::showMessage(const QString& text, MessageButtons buttons,
                              std::optional<QPoint> position) {
  if (buttons != MessageButtons::kOk) {
    return presentMessage(text, buttons, position);
  }
  if (openMessages_.contains(text)) {
    return MessageAnswer::kOk;
  }
  openMessages_.insert(text);
  const OpenBoxMark<QString> mark{openMessages_, text};
  return presentMessage(text, buttons, position);
}

void Ui::showFailure(FailureKind kind, const QString& text) {
  if (openFailures_.contains(kind)) {
    return;
  }
  openFailures_.insert(kind);
  const OpenBoxMark<FailureKind> mark{openFailures_, kind};
  showMessage(text);
}

}  // namespace vigilor

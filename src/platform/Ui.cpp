#include "Ui.h"

namespace vigilor {

MessageAnswer Ui::showMessage(const QString& text, MessageButtons buttons,
                              std::optional<QPoint> position) {
  if (buttons != MessageButtons::kOk) {
    return presentMessage(text, buttons, position);
  }
  if (openMessages_.contains(text)) {
    return MessageAnswer::kOk;
  }
  openMessages_.insert(text);
  // Removed however the box ends, so a later failure is shown again.
  // A scope guard, never copied; declaring the copies would cost it its braced
  // initialisation.
  struct Closer {  // NOLINT(cppcoreguidelines-special-member-functions)
    QSet<QString>& open;
    const QString& text;
    ~Closer() { open.remove(text); }
  } closer{openMessages_, text};
  return presentMessage(text, buttons, position);
}

}  // namespace vigilor

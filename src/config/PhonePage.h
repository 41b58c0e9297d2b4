#pragma once

#include "PageContext.h"
#include "PageWidgets.h"
#include "PhoneChannel.h"

#include <QWidget>

#include <functional>

namespace vigilor {

// "Phone": the snapshot to the owner's phone over ntfy, a Telegram bot or a
// web hook, each with its Test button; the cooldown and whether the tokens
// are remembered.
class PhonePage : public QWidget {
  Q_OBJECT

 public:
  PhonePage(PageContext& context, QWidget* parent);

  void load(const Settings& settings);
  void takeOver(Settings& settings) const;

  // A Test button was pressed.
  std::function<void(PhoneChannel)> onTest;

  QCheckBox* ntfyCheck;
  QLineEdit* ntfyUrlEdit;
  QLineEdit* ntfyTokenEdit;
  QPushButton* ntfyTestButton;
  QCheckBox* telegramCheck;
  QLineEdit* telegramTokenEdit;
  QLineEdit* telegramChatEdit;
  QLineEdit* telegramApiEdit;
  QPushButton* telegramTestButton;
  QCheckBox* hookCheck;
  QLineEdit* hookUrlEdit;
  QLineEdit* hookTokenEdit;
  QPushButton* hookTestButton;
  SpinEdit* cooldownSpin;
  QCheckBox* rememberTokensCheck;

 private:
  PageContext& context_;
};

}  // namespace vigilor

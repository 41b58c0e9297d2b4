/*
 * Builds the phone-notification page: three framed groups for ntfy, Telegram and a web hook, each
 * with an enable box, a Test button and its address and token edits, plus a per-channel wait and a
 * remember-tokens box. load copies a Settings object into the controls and takeOver copies the
 * controls back field by field. Any edit, toggle or wait change runs the shared context's
 * commonChange, and each Test button hands its own channel to onTest.
 */
#include "PhonePage.h"

namespace vigilor {

PhonePage::PhonePage(PageContext& context, QWidget* parent) : QWidget(parent), context_(context) {
  // Each Test button sits inside its group's frame, level with the check box.
  QGroupBox* ntfy = makeGroup(this, QStringLiteral("ntfy "), 6, 4, 320, 96);
  ntfyCheck = makeCheck(ntfy, QStringLiteral("Send to ntfy"), 10, 24, 200);
  ntfyTestButton = makeButton(ntfy, QStringLiteral("Test"), 250, 21, 60, 22);
  makeLabel(ntfy, QStringLiteral("Topic address:"), 10, 50, 80);
  ntfyUrlEdit = makeEdit(ntfy, 92, 46, 218);
  ntfyUrlEdit->setPlaceholderText(QStringLiteral("https://ntfy.sh/my-front-door"));
  makeLabel(ntfy, QStringLiteral("Access token:"), 10, 72, 80);
  // Token edits show a "+" per typed character, but text() still returns the real token for
  // takeOver.
  ntfyTokenEdit = makePasswordEdit(ntfy, 92, 68, 218);

  QGroupBox* telegram = makeGroup(this, QStringLiteral("Telegram "), 6, 104, 320, 118);
  telegramCheck = makeCheck(telegram, QStringLiteral("Send to a Telegram chat"), 10, 24, 200);
  telegramTestButton = makeButton(telegram, QStringLiteral("Test"), 250, 21, 60, 22);
  makeLabel(telegram, QStringLiteral("Bot token:"), 10, 50, 80);
  telegramTokenEdit = makePasswordEdit(telegram, 92, 46, 218);
  makeLabel(telegram, QStringLiteral("Chat id:"), 10, 72, 80);
  telegramChatEdit = makeEdit(telegram, 92, 68, 218);
  makeLabel(telegram, QStringLiteral("Bot API:"), 10, 94, 80);
  telegramApiEdit = makeEdit(telegram, 92, 90, 218);

  QGroupBox* hook = makeGroup(this, QStringLiteral("Web hook "), 6, 226, 320, 96);
  hookCheck = makeCheck(hook, QStringLiteral("Send to a web hook"), 10, 24, 200);
  hookTestButton = makeButton(hook, QStringLiteral("Test"), 250, 21, 60, 22);
  makeLabel(hook, QStringLiteral("Address:"), 10, 50, 80);
  hookUrlEdit = makeEdit(hook, 92, 46, 218);
  makeLabel(hook, QStringLiteral("Bearer token:"), 10, 72, 80);
  hookTokenEdit = makePasswordEdit(hook, 92, 68, 218);

  makeLabel(this, QStringLiteral("Wait"), 16, 336, 30);
  // Range 0 to 86'400 seconds (24 × 60 × 60, one day), starting at 60 until load sets the stored
  // value.
  cooldownSpin = new SpinEdit(this, 0, 86'400, 60, 46, 332, 60);
  makeLabel(this, QStringLiteral("s per channel"), 110, 336, 80);
  rememberTokensCheck = makeCheck(this, QStringLiteral("Remember tokens"), 200, 336, 126);

  // One shared callback for every control: the context learns only that something changed, not
  // which control changed.
  const auto common = [this] { context_.commonChange(); };
  for (QLineEdit* edit : {ntfyUrlEdit, ntfyTokenEdit, telegramTokenEdit, telegramChatEdit,
                          telegramApiEdit, hookUrlEdit, hookTokenEdit}) {
    connect(edit, &QLineEdit::textChanged, this, common);
  }
  for (QCheckBox* box : {ntfyCheck, telegramCheck, hookCheck, rememberTokensCheck}) {
    connect(box, &QCheckBox::toggled, this, common);
  }
  connect(cooldownSpin, &QSpinBox::valueChanged, this, common);
  // A factory returning one closure per channel; onTest is read at click time, not at connect
  // time, so it may be assigned after construction or left empty.
  const auto test = [this](PhoneChannel channel) {
    return [this, channel] {
      if (onTest) {
        onTest(channel);
      }
    };
  };
  connect(ntfyTestButton, &QPushButton::clicked, this, test(PhoneChannel::kNtfy));
  connect(telegramTestButton, &QPushButton::clicked, this, test(PhoneChannel::kTelegram));
  connect(hookTestButton, &QPushButton::clicked, this, test(PhoneChannel::kHook));
}

// setText and setChecked emit textChanged and toggled when the value differs, so loading also
// fires commonChange once per changed control.
void PhonePage::load(const Settings& settings) {
  ntfyCheck->setChecked(settings.Ntfy);
  ntfyUrlEdit->setText(settings.NtfyUrl);
  ntfyTokenEdit->setText(settings.NtfyToken);
  telegramCheck->setChecked(settings.Telegram);
  telegramTokenEdit->setText(settings.TelegramToken);
  telegramChatEdit->setText(settings.TelegramChat);
  telegramApiEdit->setText(settings.TelegramApi);
  hookCheck->setChecked(settings.Hook);
  hookUrlEdit->setText(settings.HookUrl);
  hookTokenEdit->setText(settings.HookToken);
  // A stored cooldown outside 0..86'400 is clamped, e.g. 100'000 shows as 86'400.
  cooldownSpin->setClampedValue(settings.NotifyCooldown);
  rememberTokensCheck->setChecked(settings.NotifyRemember);
}

// Strings go back unchanged, so an empty edit stores an empty address or token.
void PhonePage::takeOver(Settings& settings) const {
  settings.Ntfy = ntfyCheck->isChecked();
  settings.NtfyUrl = ntfyUrlEdit->text();
  settings.NtfyToken = ntfyTokenEdit->text();
  settings.Telegram = telegramCheck->isChecked();
  settings.TelegramToken = telegramTokenEdit->text();
  settings.TelegramChat = telegramChatEdit->text();
  settings.TelegramApi = telegramApiEdit->text();
  settings.Hook = hookCheck->isChecked();
  settings.HookUrl = hookUrlEdit->text();
  settings.HookToken = hookTokenEdit->text();
  // takeOverValue, not value(): text outside the range or not an integer becomes the minimum, 0
  // here.
  settings.NotifyCooldown = cooldownSpin->takeOverValue();
  settings.NotifyRemember = rememberTokensCheck->isChecked();
}

}  // namespace vigilor

/*
 * Sends the last saved snapshot over ntfy, Telegram and a web hook through one shared HttpClient,
 * with one cooldown per channel. motionSnapshotSaved calls send for each channel that is switched
 * on and not cooling down, using the live settings; test calls send directly with the values its
 * page shows. send checks the settings, reads the snapshot, builds the channel's request, refuses
 * an unusable address, then shows the request in debug mode or sends it. Only a finished transfer
 * or a debug showing starts a cooldown, and its timer later clears the running flag.
 */
#include "PhoneNotifier.h"

#include "Clock.h"
#include "DebugMode.h"
#include "NativeFile.h"
#include "PhoneRequests.h"
#include "Settings.h"
#include "Ui.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdint>

namespace vigilor {

namespace {

constexpr int kConnectTimeoutMs = 5000;
// The longest cooldown a millisecond timer holds.
constexpr std::int64_t kLongestCooldownSeconds = 4'294'967;

// A channel's slot is its enum value minus one; cooldowns_.at throws std::out_of_range for a value
// outside the three slots.
std::size_t indexOf(PhoneChannel channel) { return static_cast<std::size_t>(channel) - 1; }

// Any channel that is neither ntfy nor Telegram falls through to the hook, here and in channelName
// and enabled.
FailureKind failureKind(PhoneChannel channel) {
  switch (channel) {
    case PhoneChannel::kNtfy:
      return FailureKind::kNtfy;
    case PhoneChannel::kTelegram:
      return FailureKind::kTelegram;
    case PhoneChannel::kHook:
      break;
  }
  return FailureKind::kHook;
}

QString channelName(PhoneChannel channel) {
  switch (channel) {
    case PhoneChannel::kNtfy:
      return QStringLiteral("ntfy");
    case PhoneChannel::kTelegram:
      return QStringLiteral("Telegram");
    case PhoneChannel::kHook:
      break;
  }
  return QStringLiteral("the web hook");
}

bool enabled(PhoneChannel channel, const Settings& values) {
  switch (channel) {
    case PhoneChannel::kNtfy:
      return values.Ntfy;
    case PhoneChannel::kTelegram:
      return values.Telegram;
    case PhoneChannel::kHook:
      break;
  }
  return values.Hook;
}

// The message for a missing setting, or an empty text when all are there.
QString missingSetting(PhoneChannel channel, const Settings& values) {
  switch (channel) {
    case PhoneChannel::kNtfy:
      return values.NtfyUrl.trimmed().isEmpty()
                 ? QStringLiteral("An ntfy topic address needs to be specified.")
                 : QString();
    case PhoneChannel::kTelegram:
      // With both Telegram settings empty, only the token's message shows, because the token is
      // checked first.
      if (values.TelegramToken.trimmed().isEmpty()) {
        return QStringLiteral("A Telegram bot token needs to be specified.");
      }
      return values.TelegramChat.trimmed().isEmpty()
                 ? QStringLiteral("A Telegram chat id needs to be specified.")
                 : QString();
    case PhoneChannel::kHook:
      break;
  }
  return values.HookUrl.trimmed().isEmpty()
             ? QStringLiteral("A web hook address needs to be specified.")
             : QString();
}

}  // namespace

// The lambda captures the Cooldown by reference. This stays valid because cooldowns_ is a fixed
// array inside an object that cannot be copied.
PhoneNotifier::PhoneNotifier(const Settings& settings, Ui& ui, Clock& clock, HttpClient& client,
                             const DebugMode& debugMode)
    : settings_(settings), ui_(ui), clock_(clock), client_(client), debugMode_(debugMode) {
  for (const PhoneChannel channel :
       {PhoneChannel::kNtfy, PhoneChannel::kTelegram, PhoneChannel::kHook}) {
    Cooldown& entry = cooldown(channel);
    entry.timer = clock.createTimer([&entry] {
      // Stopping the timer and clearing running lets coolingDown answer false, so the next
      // snapshot sends on this channel again.
      entry.timer->stop();
      entry.running = false;
    });
  }
}

// Defined here, where ClockTimer is complete, because the header only forward-declares it and the
// unique_ptr must destroy it.
PhoneNotifier::~PhoneNotifier() = default;

PhoneNotifier::Cooldown& PhoneNotifier::cooldown(PhoneChannel channel) {
  return cooldowns_.at(indexOf(channel));
}

bool PhoneNotifier::coolingDown(PhoneChannel channel) const {
  return cooldowns_.at(indexOf(channel)).running;
}

void PhoneNotifier::motionSnapshotSaved() {
  for (const PhoneChannel channel :
       {PhoneChannel::kNtfy, PhoneChannel::kTelegram, PhoneChannel::kHook}) {
    if (enabled(channel, settings_) && !coolingDown(channel)) {
      send(channel, settings_);
    }
  }
}

// Skips both the enabled switch and the cooldown check.
void PhoneNotifier::test(PhoneChannel channel, const Settings& values) { send(channel, values); }

void PhoneNotifier::startCooldown(PhoneChannel channel, const Settings& values) {
  // A negative setting becomes 0; for example, 90 s gives a 90,000 ms timer.
  const std::int64_t seconds =
      std::clamp<std::int64_t>(values.NotifyCooldown, 0, kLongestCooldownSeconds);
  if (seconds == 0) {
    return;  // a timer of 0 ms would never end it
  }
  Cooldown& entry = cooldown(channel);
  entry.running = true;
  entry.timer->start(static_cast<std::uint32_t>(seconds * 1000));
}

void PhoneNotifier::send(PhoneChannel channel, const Settings& values) {
  // A request still waiting for its server (this handler runs inside its
  // wait) keeps the client; the next snapshot tries again.
  if (client_.busy()) {
    return;
  }
  const FailureKind kind = failureKind(channel);
  if (const QString missing = missingSetting(channel, values); !missing.isEmpty()) {
    ui_.showFailure(kind, missing);
    return;
  }
  // By the name's exact bytes, so a name that is not UTF-8 is found too.
  QFile file;
  if (!openNativeFile(file, values.LastSnapshotPath, QIODevice::ReadOnly)) {
    ui_.showFailure(kind, QStringLiteral("There is no snapshot to send: %1 cannot be read.")
                              .arg(values.LastSnapshotPath));
    return;
  }
  // The time is the clock's local time now, at sending, not a time read from the file.
  const PhoneSnapshot snapshot{values.EmailSubject, QFileInfo(values.LastSnapshotPath).fileName(),
                               file.readAll(), clock_.localNow()};
  HttpRequest request;
  QString token;
  QString address;  // checked without the Telegram token in it, so a message never shows it
  switch (channel) {
    case PhoneChannel::kNtfy:
      token = values.NtfyToken.trimmed();
      request = NtfyRequest(values.NtfyUrl, token, snapshot);
      address = values.NtfyUrl;
      break;
    case PhoneChannel::kTelegram:
      token = values.TelegramToken.trimmed();
      request = TelegramRequest(values.TelegramApi, token, values.TelegramChat, snapshot);
      address = values.TelegramApi;
      break;
    case PhoneChannel::kHook:
      token = values.HookToken.trimmed();
      request = HookRequest(values.HookUrl, token, snapshot);
      address = values.HookUrl;
      break;
  }
  if (const auto refusal = AddressRefusal(address, !token.isEmpty())) {
    ui_.showFailure(kind, *refusal);
    return;
  }
  request.connectTimeoutMs = kConnectTimeoutMs;

  // Debug mode shows the request, token hidden, instead of sending it, and counts as a success by
  // starting the cooldown.
  if (debugMode_.on()) {
    ui_.showFailure(kind, QStringLiteral("Debug -> Sending to %1: ").arg(channelName(channel)) +
                              ShownRequest(request, token));
    startCooldown(channel, values);
    return;
  }
  const HttpResult result = client_.send(request);
  switch (result.transfer.status) {
    case TransferStatus::kDone:
      startCooldown(channel, values);
      return;
    case TransferStatus::kBusy:
    case TransferStatus::kCancelled:
      return;  // another request began meanwhile, or closing: nothing to report
    case TransferStatus::kFailed:
      break;
  }
  // For example, a 403 from ntfy reads "The snapshot could not be sent to ntfy. The server
  // answered 403."; a status code of 0 adds nothing.
  QString text = QStringLiteral("The snapshot could not be sent to %1.").arg(channelName(channel));
  if (result.statusCode != 0) {
    text += QStringLiteral(" The server answered %1.").arg(result.statusCode);
  }
  ui_.showFailure(kind, text);
}

}  // namespace vigilor

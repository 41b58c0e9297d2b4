#pragma once

#include "HttpClient.h"
#include "PhoneChannel.h"

#include <array>
#include <memory>

namespace vigilor {

class Clock;
class ClockTimer;
class DebugMode;
class Ui;
struct Settings;

// Sends the last saved snapshot to the owner's phone over the channels that
// are switched on (ntfy, Telegram, a web hook), each at most once per
// cooldown. A channel that fails shows its own message and starts no
// cooldown, so the next snapshot tries again.
class PhoneNotifier {
 public:
  PhoneNotifier(const Settings& settings, Ui& ui, Clock& clock, HttpClient& client,
                const DebugMode& debugMode);
  ~PhoneNotifier();
  PhoneNotifier(const PhoneNotifier&) = delete;
  PhoneNotifier& operator=(const PhoneNotifier&) = delete;

  // After a motion snapshot is saved, once e-mail and FTP have had it.
  void motionSnapshotSaved();
  // A Test button, with the values its page shows now: this channel at once,
  // switched on or not and cooling down or not. A success starts the
  // cooldown as a motion notification's does.
  void test(PhoneChannel channel, const Settings& values);
  bool coolingDown(PhoneChannel channel) const;
  // The program closes: a request that waits for its server ends now.
  void shutDown() { client_.shutDown(); }

 private:
  struct Cooldown {
    std::unique_ptr<ClockTimer> timer;
    bool running = false;
  };

  void send(PhoneChannel channel, const Settings& values);
  void startCooldown(PhoneChannel channel, const Settings& values);
  Cooldown& cooldown(PhoneChannel channel);

  const Settings& settings_;
  Ui& ui_;
  Clock& clock_;
  HttpClient& client_;
  const DebugMode& debugMode_;
  std::array<Cooldown, 3> cooldowns_;
};

}  // namespace vigilor

#pragma once

#include "SoundChoice.h"

#include <QByteArray>

namespace vigilor {

struct Settings;
class SoundPlayer;

// The alarm sound, shared by the motion monitor and the play button on the
// dialog's "Extras" page. It has no state between alarms.
class Alarm {
 public:
  Alarm(const Settings& settings, SoundPlayer& player);

  // The check boxes to read from now on. Without them (nullptr, the start)
  // the alarm reads `UseSiren` and `UseUserSound`, which the boxes equal
  // whenever the dialog is closed.
  void setChoice(const SoundChoice* choice) { choice_ = choice; }

  // The built-in siren in the background, restarting it if it plays; then
  // the user's `SoundFile`, returning only when it has ended (or the
  // fallback sound has, when the file cannot be played).
  void sound();

 private:
  const Settings& settings_;
  SoundPlayer& player_;
  const SoundChoice* choice_ = nullptr;
  QByteArray siren_;  // the whole WAVE file; empty if the resource is missing
};

}  // namespace vigilor

/*
 * Plays the siren, read once from the resources at construction, in the background, then the
 * user's file to its end, each as the dialog's boxes or the settings choose.
 */
#include "Alarm.h"

#include "Settings.h"
#include "SoundPlayer.h"

#include <QFile>

namespace vigilor {

namespace {

QByteArray builtInSiren() {
  QFile file(QStringLiteral(":/sounds/siren.wav"));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

Alarm::Alarm(const Settings& settings, SoundPlayer& player)
    : settings_(settings), player_(player), siren_(builtInSiren()) {}

void Alarm::sound() {
  const bool siren = choice_ ? choice_->sirenChecked() : settings_.UseSiren;
  const bool userSound = choice_ ? choice_->userSoundChecked() : settings_.UseUserSound;
  // A missing resource leaves siren_ empty, so only the user's sound can play.
  if (siren && !siren_.isEmpty()) {
    player_.playInBackground(siren_);
  }
  if (userSound) {
    player_.playFileToEnd(settings_.SoundFile);
  }
}

}  // namespace vigilor

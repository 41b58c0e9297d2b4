#pragma once

#include <QByteArray>
#include <QString>

namespace vigilor {

// The program's sound output. One sound plays at a time: starting a sound
// stops the one this player was playing.
class SoundPlayer {
 public:
  virtual ~SoundPlayer() = default;
  // Starts a complete RIFF WAVE image playing in the background and returns
  // at once. An image that cannot be played is ignored.
  virtual void playInBackground(const QByteArray& waveImage) = 0;
  // Plays a sound file and returns when it has ended. A file that cannot be
  // played (empty name, missing, unreadable, not a sound) gives the fallback
  // sound instead, also played to its end.
  virtual void playFileToEnd(const QString& path) = 0;
};

}  // namespace vigilor

#pragma once

#include "SoundPlayer.h"

#include <QString>

#include <functional>
#include <memory>

namespace vigilor {

// Sound on GStreamer: a WAVE image through `appsrc ! wavparse`, a file
// through `playbin`, both into the output below. The fallback sound is the
// program's own short chime.
//
// Waiting for a sound's end never hangs: a sound whose position stops moving
// for a few seconds (an output that does not play) counts as ended. Without
// a sound card the desktop output falls back to a silent sink that still
// plays in real time.
class GstSoundPlayer final : public SoundPlayer {
 public:
  // Makes the output for each new sound, as a GStreamer description that
  // takes raw audio ("autoaudiosink", the default; tests use a chain that
  // writes each sound to its own WAVE file).
  using OutputDescription = std::function<QString()>;

  explicit GstSoundPlayer(OutputDescription output = {});
  ~GstSoundPlayer() override;
  GstSoundPlayer(const GstSoundPlayer&) = delete;
  GstSoundPlayer& operator=(const GstSoundPlayer&) = delete;

  void playInBackground(const QByteArray& waveImage) override;
  void playFileToEnd(const QString& path) override;

  // Whether a background sound is still playing (it is released at its end
  // while the event loop runs).
  bool playingInBackground() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vigilor

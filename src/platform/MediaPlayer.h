#pragma once

#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>

class QPainter;

namespace vigilor {

enum class PlaybackState { kStopped = 1, kPlaying, kPaused };

// Plays one media file at a time, its picture painted by whoever shows it and
// its sound to the default output. Separate from the capture graph, so both
// can run at once.
class MediaPlayer {
 public:
  virtual ~MediaPlayer() = default;

  // Loads the file and starts playing it. Whether it can be played is not
  // reported: a file that cannot be decoded simply shows no picture.
  virtual void open(const QString& path) = 0;
  // Playing or paused: a file is loaded.
  bool isActive() const { return state() != PlaybackState::kStopped; }
  virtual PlaybackState state() const = 0;
  virtual void play() = 0;
  virtual void pause() = 0;
  // Unloads the file.
  virtual void stop() = 0;
  virtual void seek(std::int64_t positionMs) = 0;
  // 0 while unknown or stopped.
  virtual std::int64_t positionMs() const = 0;
  virtual std::int64_t durationMs() const = 0;
  // The last picture has been shown and playback has stopped at the end.
  virtual bool atEnd() const = 0;

  // Paints the current picture into `area`, keeping its shape, on black.
  virtual void paintFrame(QPainter& painter, const QRect& area) const = 0;

  // Called on the UI thread when a new picture is ready to paint.
  std::function<void()> onFrame;
};

}  // namespace vigilor

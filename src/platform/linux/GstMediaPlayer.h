#pragma once

#include "MediaPlayer.h"

#include <QObject>
#include <QTimer>

#include <atomic>
#include <memory>

namespace vigilor {

// The player on GStreamer's playbin: the picture arrives as BGRx buffers in
// an app sink and is painted without conversion; the bus is read on the UI
// thread.
class GstMediaPlayer final : public MediaPlayer {
 public:
  GstMediaPlayer();
  ~GstMediaPlayer() override;
  GstMediaPlayer(const GstMediaPlayer&) = delete;
  GstMediaPlayer& operator=(const GstMediaPlayer&) = delete;

  void open(const QString& path) override;
  PlaybackState state() const override { return state_; }
  void play() override;
  void pause() override;
  void stop() override;
  void seek(std::int64_t positionMs) override;
  std::int64_t positionMs() const override;
  std::int64_t durationMs() const override;
  bool atEnd() const override { return atEnd_; }
  void paintFrame(QPainter& painter, const QRect& area) const override;

 private:
  struct Pipeline;
  void readBus();

  std::unique_ptr<Pipeline> pipeline_;
  PlaybackState state_ = PlaybackState::kStopped;
  bool atEnd_ = false;
  std::atomic<bool> repaintPending_ = false;
  // Queued calls from the streaming thread die with this object.
  QObject context_;
  QTimer busTimer_;
};

}  // namespace vigilor

#pragma once

#include "VideoWriter.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace vigilor {

// H.264 in a fragmented MP4 file on GStreamer: appsrc ! videoconvert (to
// 4:2:0, which phones and browsers play) ! x264enc ! mp4mux ! appsink.
// Frames are handed over and encoded on GStreamer's threads; a frame the
// encoder has no room for is dropped, never waited for. Each one-second
// fragment reaches the file in one write and is synced, so a program killed
// mid-recording leaves every fragment but the last one playable.
class GstMp4Writer final : public VideoWriter {
 public:
  GstMp4Writer();
  ~GstMp4Writer() override;
  GstMp4Writer(const GstMp4Writer&) = delete;
  GstMp4Writer& operator=(const GstMp4Writer&) = delete;

  QString open(const QString& path) override;
  QString createStream(const VideoStreamInfo& info) override;
  QString setFormat(const QByteArray& bitmapInfo, const CompressionChoice& compression) override;
  bool fitsFormat(const QImage& frame) const override;
  QString writeFrame(std::uint32_t position, const QImage& frame) override;
  void waitForRoom() override;
  QString flush() override;
  QString close() override;
  bool isOpen() const override;

  // Frames dropped because the encoder was behind, since open().
  std::uint64_t droppedFrames() const;

  // The encoder's constant quantizer for a quality of 1 to 100 (75 gives 23).
  static int quantizerFor(int quality);

 private:
  struct Pipeline;
  std::unique_ptr<Pipeline> pipeline_;
};

}  // namespace vigilor

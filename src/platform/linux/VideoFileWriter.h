#pragma once

#include "GstMp4Writer.h"
#include "OpenDmlAviWriter.h"
#include "VideoWriter.h"

namespace vigilor {

// The program's video writer: the file's name picks the container when it
// is opened (IsMp4VideoFile), so the recorder never knows which it drives.
class VideoFileWriter final : public VideoWriter {
 public:
  QString open(const QString& path) override;
  QString createStream(const VideoStreamInfo& info) override {
    return current_->createStream(info);
  }
  QString setFormat(const QByteArray& bitmapInfo, const CompressionChoice& compression) override {
    return current_->setFormat(bitmapInfo, compression);
  }
  bool fitsFormat(const QImage& frame) const override { return current_->fitsFormat(frame); }
  QString writeFrame(std::uint32_t position, const QImage& frame) override {
    return current_->writeFrame(position, frame);
  }
  void waitForRoom() override { current_->waitForRoom(); }
  QString flush() override { return current_->flush(); }
  QString close() override { return current_->close(); }
  bool isOpen() const override { return current_->isOpen(); }

 private:
  OpenDmlAviWriter avi_;
  GstMp4Writer mp4_;
  VideoWriter* current_ = &avi_;
};

}  // namespace vigilor

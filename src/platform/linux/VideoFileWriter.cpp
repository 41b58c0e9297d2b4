/*
 * Swaps between the AVI and the MP4 writer each time a file is opened.
 */
#include "VideoFileWriter.h"

namespace vigilor {

QString VideoFileWriter::open(const QString& path) {
  current_->close();
  current_ = IsMp4VideoFile(path) ? static_cast<VideoWriter*>(&mp4_) : &avi_;
  return current_->open(path);
}

}  // namespace vigilor

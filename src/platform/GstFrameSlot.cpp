#include "GstFrameSlot.h"

#include <cstring>

namespace vigilor::gst {

bool FrameSlot::store(SamplePtr sample) {
  SamplePtr previous;  // released after the lock, it may free a buffer
  std::lock_guard lock(mutex_);
  if (!accepting_) return false;
  previous = std::exchange(latest_, std::move(sample));
  ++frameCount_;
  return true;
}

SamplePtr FrameSlot::latest() const {
  std::lock_guard lock(mutex_);
  return latest_ ? refSample(latest_.get()) : SamplePtr();
}

SamplePtr FrameSlot::setAccepting(bool accepting) {
  std::lock_guard lock(mutex_);
  accepting_ = accepting;
  if (accepting) frameCount_ = 0;
  return std::move(latest_);
}

std::uint64_t FrameSlot::frameCount() const {
  std::lock_guard lock(mutex_);
  return frameCount_;
}

MappedFrame::MappedFrame(GstSample* sample) {
  GstCaps* caps = gst_sample_get_caps(sample);
  GstBuffer* buffer = gst_sample_get_buffer(sample);
  GstVideoInfo info;
  if (!caps || !buffer || !gst_video_info_from_caps(&info, caps)) return;
  if (GST_VIDEO_INFO_FORMAT(&info) != GST_VIDEO_FORMAT_BGR) return;
  mapped_ = gst_video_frame_map(&frame_, &info, buffer, GST_MAP_READ);
  if (!mapped_) return;
  // The stride comes from the frame (its video meta or the caps): rows are
  // padded, so it is not width * 3.
  image_ = QImage(static_cast<const uchar*>(GST_VIDEO_FRAME_PLANE_DATA(&frame_, 0)),
                  GST_VIDEO_FRAME_WIDTH(&frame_), GST_VIDEO_FRAME_HEIGHT(&frame_),
                  GST_VIDEO_FRAME_PLANE_STRIDE(&frame_, 0), QImage::Format_BGR888);
}

MappedFrame::~MappedFrame() {
  image_ = QImage();  // drop the view before the memory goes
  if (mapped_) gst_video_frame_unmap(&frame_);
}

bool copyFrame(GstSample* sample, QImage& bitmap) {
  MappedFrame mapped(sample);
  const QImage& source = mapped.image();
  if (source.isNull()) return false;
  if (bitmap.size() != source.size() || bitmap.format() != QImage::Format_BGR888) {
    bitmap = QImage(source.size(), QImage::Format_BGR888);
  }
  const auto rowBytes = static_cast<std::size_t>(source.width()) * 3;
  const auto padBytes = static_cast<std::size_t>(bitmap.bytesPerLine()) - rowBytes;
  for (int y = 0; y < source.height(); ++y) {
    uchar* row = bitmap.scanLine(y);
    std::memcpy(row, source.constScanLine(y), rowBytes);
    std::memset(row + rowBytes, 0, padBytes);  // files written from the bitmap stay reproducible
  }
  return true;
}

}  // namespace vigilor::gst

#include "GstFrameConverter.h"

#include "JpegFrameDecoder.h"

#include <cstring>
#include <utility>

namespace vigilor::gst {
namespace {

bool isJpeg(GstCaps* caps) {
  return caps != nullptr && gst_caps_is_empty(caps) == 0 &&
         gst_structure_has_name(gst_caps_get_structure(caps, 0), "image/jpeg") != 0;
}

// The bytes of a buffer, mapped for reading while this lives.
class MappedBuffer {
 public:
  explicit MappedBuffer(GstBuffer* buffer) : buffer_(buffer) {
    mapped_ = buffer_ != nullptr && gst_buffer_map(buffer_, &map_, GST_MAP_READ) != 0;
  }
  ~MappedBuffer() {
    if (mapped_) {
      gst_buffer_unmap(buffer_, &map_);
    }
  }
  MappedBuffer(const MappedBuffer&) = delete;
  MappedBuffer& operator=(const MappedBuffer&) = delete;

  bool ok() const { return mapped_; }
  const unsigned char* data() const { return map_.data; }
  std::size_t size() const { return map_.size; }

 private:
  GstBuffer* buffer_;
  GstMapInfo map_{};
  bool mapped_ = false;
};

// Rows of a BGR888 picture are padded to 4 bytes; the padding stays zero
// so files written from the picture are reproducible.
void clearRowPadding(QImage& image) {
  const qsizetype rowBytes = static_cast<qsizetype>(image.width()) * 3;
  if (image.format() != QImage::Format_BGR888 || image.bytesPerLine() == rowBytes) {
    return;
  }
  const auto padBytes = static_cast<std::size_t>(image.bytesPerLine() - rowBytes);
  for (int y = 0; y < image.height(); ++y) {
    std::memset(image.scanLine(y) + rowBytes, 0, padBytes);
  }
}

}  // namespace

FrameConverter::~FrameConverter() {
  if (converter_) {
    gst_video_converter_free(converter_);
  }
}

QSize FrameConverter::frameSize(GstSample* sample) {
  GstCaps* caps = sample ? gst_sample_get_caps(sample) : nullptr;
  if (!caps) {
    return {};
  }
  if (isJpeg(caps)) {
    // A camera's caps usually carry the size; a stream over the network may not.
    const GstStructure* structure = gst_caps_get_structure(caps, 0);
    int width = 0;
    int height = 0;
    if (gst_structure_get_int(structure, "width", &width) &&
        gst_structure_get_int(structure, "height", &height) && width > 0 && height > 0) {
      return {width, height};
    }
    const MappedBuffer bytes(gst_sample_get_buffer(sample));
    return bytes.ok() ? jpeg::frameSize(bytes.data(), bytes.size()) : QSize();
  }
  GstVideoInfo info;
  if (!gst_video_info_from_caps(&info, caps)) {
    return {};
  }
  return {GST_VIDEO_INFO_WIDTH(&info), GST_VIDEO_INFO_HEIGHT(&info)};
}

bool FrameConverter::toBitmap(GstSample* sample, QImage& bitmap) {
  return convert(sample, QSize(), QImage::Format_BGR888, bitmap);
}

bool FrameConverter::toPicture(GstSample* sample, QSize size, QImage& picture) {
  return !size.isEmpty() && convert(sample, size, QImage::Format_RGB32, picture);
}

bool FrameConverter::convert(GstSample* sample, QSize size, QImage::Format format, QImage& out) {
  GstCaps* caps = sample ? gst_sample_get_caps(sample) : nullptr;
  GstBuffer* buffer = sample ? gst_sample_get_buffer(sample) : nullptr;
  if (!caps || !buffer) {
    return false;
  }
  if (isJpeg(caps)) {
    // Corruption shows only part way through a JPEG, so it is decoded into
    // the spare picture first. The caller's old picture becomes the next
    // spare, so steady decoding reuses two buffers instead of allocating.
    const MappedBuffer bytes(buffer);
    if (!bytes.ok() || !jpeg::decodeFrame(bytes.data(), bytes.size(), size, format, spare_)) {
      return false;
    }
    std::swap(out, spare_);
    return true;
  }
  GstVideoInfo in;
  if (!gst_video_info_from_caps(&in, caps)) {
    return false;
  }
  return convertRaw(sample, in, size.isEmpty() ? QSize(in.width, in.height) : size, format, out);
}

// Raw frames are converted straight into `out`: nothing can fail once the
// conversion has begun.
bool FrameConverter::convertRaw(GstSample* sample, const GstVideoInfo& in, QSize size,
                                QImage::Format format, QImage& out) {
  GstVideoInfo outInfo;
  gst_video_info_set_format(
      &outInfo, format == QImage::Format_RGB32 ? GST_VIDEO_FORMAT_BGRx : GST_VIDEO_FORMAT_BGR,
      static_cast<guint>(size.width()), static_cast<guint>(size.height()));
  if (Q_BYTE_ORDER != Q_LITTLE_ENDIAN && format == QImage::Format_RGB32) {
    gst_video_info_set_format(&outInfo, GST_VIDEO_FORMAT_xRGB, static_cast<guint>(size.width()),
                              static_cast<guint>(size.height()));
  }
  // The converter changes pixels only; timing stays the frame's.
  GST_VIDEO_INFO_FPS_N(&outInfo) = GST_VIDEO_INFO_FPS_N(&in);
  GST_VIDEO_INFO_FPS_D(&outInfo) = GST_VIDEO_INFO_FPS_D(&in);
  GST_VIDEO_INFO_INTERLACE_MODE(&outInfo) = GST_VIDEO_INFO_INTERLACE_MODE(&in);

  GstVideoConverter* converter = converterFor(in, outInfo, format == QImage::Format_RGB32);
  if (!converter) {
    return false;
  }

  GstVideoFrame inFrame;
  if (!gst_video_frame_map(&inFrame, &in, gst_sample_get_buffer(sample), GST_MAP_READ)) {
    return false;
  }
  if (out.size() != size || out.format() != format || !out.isDetached()) {
    out = QImage(size, format);
  }
  // Both sides round rows up to 4 bytes, so the picture's memory is a valid
  // frame of this format.
  if (out.isNull() || GST_VIDEO_INFO_PLANE_STRIDE(&outInfo, 0) != out.bytesPerLine()) {
    gst_video_frame_unmap(&inFrame);
    return false;
  }
  const auto outBytes = static_cast<gsize>(out.sizeInBytes());
  GstBuffer* outBuffer = gst_buffer_new_wrapped_full(GstMemoryFlags(0), out.bits(), outBytes, 0,
                                                     outBytes, nullptr, nullptr);
  GstVideoFrame outFrame;
  const bool mapped = gst_video_frame_map(&outFrame, &outInfo, outBuffer, GST_MAP_WRITE) != 0;
  if (mapped) {
    gst_video_converter_frame(converter, &inFrame, &outFrame);
    gst_video_frame_unmap(&outFrame);
  }
  gst_buffer_unref(outBuffer);
  gst_video_frame_unmap(&inFrame);
  clearRowPadding(out);
  return mapped;
}

GstVideoConverter* FrameConverter::converterFor(const GstVideoInfo& in, const GstVideoInfo& out,
                                                bool forScreen) {
  if (converter_ && gst_video_info_is_equal(&in, &converterIn_) &&
      gst_video_info_is_equal(&out, &converterOut_)) {
    return converter_;
  }
  if (converter_) {
    gst_video_converter_free(converter_);
  }
  converter_ = nullptr;
  // One thread: the machine's other core has the camera's stream to carry.
  // For the screen, nearest-pixel scaling (done in the frame's own format,
  // before the colour conversion) is plenty and costs least, and each pixel
  // takes the colour samples it is unpacked with: the converter's own chroma
  // resampling pass, even at nearest, doubled the preview's cost. Grabs keep
  // the full conversion, so the motion comparison sees the same pixels.
  GstStructure* options =
      gst_structure_new("options", GST_VIDEO_CONVERTER_OPT_THREADS, G_TYPE_UINT, 1U,
                        GST_VIDEO_CONVERTER_OPT_DITHER_METHOD, GST_TYPE_VIDEO_DITHER_METHOD,
                        GST_VIDEO_DITHER_NONE, nullptr);
  if (forScreen) {
    gst_structure_set(options, GST_VIDEO_CONVERTER_OPT_RESAMPLER_METHOD,
                      GST_TYPE_VIDEO_RESAMPLER_METHOD, GST_VIDEO_RESAMPLER_METHOD_NEAREST,
                      GST_VIDEO_CONVERTER_OPT_CHROMA_RESAMPLER_METHOD,
                      GST_TYPE_VIDEO_RESAMPLER_METHOD, GST_VIDEO_RESAMPLER_METHOD_NEAREST,
                      GST_VIDEO_CONVERTER_OPT_CHROMA_MODE, GST_TYPE_VIDEO_CHROMA_MODE,
                      GST_VIDEO_CHROMA_MODE_NONE, nullptr);
  }
  // The converter takes the options structure.
  converter_ = gst_video_converter_new(&in, &out, options);
  if (converter_) {
    converterIn_ = in;
    converterOut_ = out;
  }
  return converter_;
}

}  // namespace vigilor::gst

#pragma once

#include <QString>

#include <cstddef>
#include <memory>
#include <vector>

namespace vigilor {

// Encodes BGR pictures into JPEG bytes in memory, one after another. The
// codec state and the output buffer are kept between pictures, so a stream
// of video frames allocates nothing once it runs. Internal to the platform
// library.
class LibJpegFrameEncoder {
 public:
  LibJpegFrameEncoder();
  ~LibJpegFrameEncoder();
  LibJpegFrameEncoder(const LibJpegFrameEncoder&) = delete;
  LibJpegFrameEncoder& operator=(const LibJpegFrameEncoder&) = delete;

  // Encodes `height` rows of `width` BGR pixels, the top row at `topRow` and
  // each next one `strideBytes` further. Returns an empty text on success;
  // the bytes are then in data()/size() until the next call.
  QString encode(const unsigned char* topRow, int width, int height, std::ptrdiff_t strideBytes,
                 int quality);

  const unsigned char* data() const { return output_.data(); }
  std::size_t size() const { return size_; }

 private:
  struct Codec;
  std::unique_ptr<Codec> codec_;
  std::vector<unsigned char> output_;
  std::size_t size_ = 0;
};

}  // namespace vigilor

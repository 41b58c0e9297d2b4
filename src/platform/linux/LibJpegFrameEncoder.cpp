/*
 * Encodes pictures with one libjpeg compressor kept across calls, writing into an output vector
 * that is reused. The first encode creates the compressor and points its client_data at the Codec,
 * so the static destination callbacks can reach that vector. init points libjpeg at the vector's
 * start, and grow doubles the vector when it is full. After encoding, the byte count comes from
 * the space left free. Each step that calls into libjpeg sits in its own setjmp function, so a
 * codec error returns a text instead of exiting.
 */
#include "LibJpegFrameEncoder.h"

#include "LibJpegErrorTrap.h"

#include <csetjmp>

namespace vigilor {

namespace {

// The buffer starts at 64 KiB, and grow doubles it, so a 300 KiB frame takes the buffer through
// 128, 256 and 512 KiB. It keeps that size for later frames.
constexpr std::size_t kInitialOutputBytes = std::size_t{64} * 1024;
// Rows go to the codec in batches, and the last batch may be short. For example, 100 rows go as
// six batches of 16 and one of 4.
constexpr int kRowsPerCall = 16;

}  // namespace

// The compressor and a destination that grows `output` as the codec asks.
struct LibJpegFrameEncoder::Codec {
  jpeg_compress_struct cinfo{};
  jpeg::ErrorTrap trap;
  jpeg_destination_mgr destination{};
  std::vector<unsigned char>* output = nullptr;
  // Set only after jpeg_create_compress succeeds, so the destructor destroys only a compressor
  // that exists.
  bool created = false;

  Codec() = default;
  Codec(const Codec&) = delete;
  Codec& operator=(const Codec&) = delete;
  ~Codec() {
    if (created) {
      jpeg_destroy_compress(&cinfo);
    }
  }

  static Codec& of(j_compress_ptr c) { return *static_cast<Codec*>(c->client_data); }

  static void init(j_compress_ptr c) {
    Codec& self = of(c);
    // Each frame starts again at the vector's start and overwrites the bytes of the previous
    // frame.
    c->dest->next_output_byte = self.output->data();
    c->dest->free_in_buffer = self.output->size();
  }
  // The buffer is full: double it and go on after what is already there.
  static boolean grow(j_compress_ptr c) {
    Codec& self = of(c);
    const std::size_t used = self.output->size();
    // resize may move the storage, so the next byte is taken again from the new data(), just past
    // the bytes already written.
    self.output->resize(used * 2);
    c->dest->next_output_byte = self.output->data() + used;
    c->dest->free_in_buffer = self.output->size() - used;
    return TRUE;
  }
  static void term(j_compress_ptr /*unused*/) {}
};

LibJpegFrameEncoder::LibJpegFrameEncoder()
    : codec_(std::make_unique<Codec>()), output_(kInitialOutputBytes) {
  codec_->output = &output_;
  codec_->destination.init_destination = Codec::init;
  codec_->destination.empty_output_buffer = Codec::grow;
  codec_->destination.term_destination = Codec::term;
}

LibJpegFrameEncoder::~LibJpegFrameEncoder() = default;

namespace {

// Only plain values live in this frame, so the error trap can jump back.
bool EncodeRows(jpeg_compress_struct& cinfo, jpeg::ErrorTrap& trap, const unsigned char* topRow,
                int width, int height, std::ptrdiff_t strideBytes, int quality) {
  if (setjmp(trap.jump) != 0) {
    // Returns the compressor to idle after a failure mid-frame, so the next encode can start it
    // again.
    jpeg_abort_compress(&cinfo);
    return false;
  }
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_EXT_BGR;
  jpeg_set_defaults(&cinfo);  // YCbCr, JFIF header, baseline Huffman
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  JSAMPROW rows[kRowsPerCall];
  while (cinfo.next_scanline < cinfo.image_height) {
    const JDIMENSION first = cinfo.next_scanline;
    int count = 0;
    // The second bound stops the last batch at the picture's bottom row.
    while (count < kRowsPerCall && first + static_cast<JDIMENSION>(count) < cinfo.image_height) {
      // libjpeg reads the rows only; its API just lacks the const.
      rows[count] = const_cast<JSAMPROW>(
          topRow +
          static_cast<std::ptrdiff_t>(first + static_cast<JDIMENSION>(count)) * strideBytes);
      ++count;
    }
    jpeg_write_scanlines(&cinfo, rows, static_cast<JDIMENSION>(count));
  }
  jpeg_finish_compress(&cinfo);
  return true;
}

bool CreateCompressor(jpeg_compress_struct& cinfo, jpeg::ErrorTrap& trap) {
  if (setjmp(trap.jump) != 0) {
    return false;
  }
  jpeg_create_compress(&cinfo);
  return true;
}

}  // namespace

QString LibJpegFrameEncoder::encode(const unsigned char* topRow, int width, int height,
                                    std::ptrdiff_t strideBytes, int quality) {
  // A failed call leaves size() at zero.
  size_ = 0;
  Codec& c = *codec_;
  // If creation fails, created stays false, and the next encode tries again.
  if (!c.created) {
    c.cinfo.err = jpeg::InstallTrap(c.trap);
    if (!CreateCompressor(c.cinfo, c.trap)) {
      return jpeg::TrapText(c.trap);
    }
    c.created = true;
    // Lets Codec::of find this Codec from inside the static callbacks.
    c.cinfo.client_data = &c;
    c.cinfo.dest = &c.destination;
  }
  if (!EncodeRows(c.cinfo, c.trap, topRow, width, height, strideBytes, quality)) {
    return jpeg::TrapText(c.trap);
  }
  // After one growth to 128 KiB with 10 KiB still free, the picture is 118 KiB.
  size_ = output_.size() - c.destination.free_in_buffer;
  return {};
}

}  // namespace vigilor

#include "JpegFrameDecoder.h"

#include "LibJpegErrorTrap.h"

#include <csetjmp>
#include <cstring>

namespace vigilor::jpeg {
namespace {

// A corrupt frame counts as one; nothing is printed, so a bad camera cannot
// flood the log.
void CountWarnings(j_common_ptr cinfo, int level) {
  if (level < 0) {
    ++cinfo->err->num_warnings;
  }
}

struct Decompressor {
  jpeg_decompress_struct cinfo{};
  ErrorTrap trap;

  Decompressor() {
    cinfo.err = InstallTrap(trap);
    cinfo.err->emit_message = CountWarnings;
  }
  ~Decompressor() { jpeg_destroy_decompress(&cinfo); }
  Decompressor(const Decompressor&) = delete;
  Decompressor& operator=(const Decompressor&) = delete;
};

// Only plain values live in the frames that call setjmp, so the error trap
// can jump back into them.
bool ReadHeader(Decompressor& d, const unsigned char* data, std::size_t size) {
  if (setjmp(d.trap.jump) != 0) {
    return false;
  }
  jpeg_create_decompress(&d.cinfo);
  jpeg_mem_src(&d.cinfo, data, static_cast<unsigned long>(size));
  return jpeg_read_header(&d.cinfo, TRUE) == JPEG_HEADER_OK;
}

bool StartDecompress(Decompressor& d) {
  if (setjmp(d.trap.jump) != 0) {
    return false;
  }
  jpeg_start_decompress(&d.cinfo);
  return true;
}

bool DecodeRows(Decompressor& d, unsigned char* bits, qsizetype strideBytes) {
  if (setjmp(d.trap.jump) != 0) {
    return false;
  }
  while (d.cinfo.output_scanline < d.cinfo.output_height) {
    JSAMPROW row = bits + d.cinfo.output_scanline * static_cast<std::size_t>(strideBytes);
    jpeg_read_scanlines(&d.cinfo, &row, 1);
  }
  jpeg_finish_decompress(&d.cinfo);
  return true;
}

// The smallest scale libjpeg-turbo decodes fast (n/8 with n a power of two)
// that still covers `atLeast`.
unsigned int ScaleNumerator(const jpeg_decompress_struct& cinfo, QSize atLeast) {
  for (unsigned int numerator : {1U, 2U, 4U}) {
    const auto scaled = [numerator](JDIMENSION side) { return (side * numerator + 7) / 8; };
    if (scaled(cinfo.image_width) >= static_cast<JDIMENSION>(atLeast.width()) &&
        scaled(cinfo.image_height) >= static_cast<JDIMENSION>(atLeast.height())) {
      return numerator;
    }
  }
  return 8;
}

}  // namespace

QSize frameSize(const unsigned char* data, std::size_t size) {
  Decompressor d;
  if (!ReadHeader(d, data, size)) {
    return {};
  }
  return {static_cast<int>(d.cinfo.image_width), static_cast<int>(d.cinfo.image_height)};
}

bool decodeFrame(const unsigned char* data, std::size_t size, QSize atLeast, QImage::Format format,
                 QImage& out) {
  Decompressor d;
  if (!ReadHeader(d, data, size)) {
    return false;
  }
  if (format == QImage::Format_RGB32) {
    // RGB32 is one 32-bit word per pixel, so its byte order follows the CPU's.
    d.cinfo.out_color_space = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB;
  } else {
    format = QImage::Format_BGR888;
    d.cinfo.out_color_space = JCS_EXT_BGR;
  }
  if (!atLeast.isEmpty()) {
    d.cinfo.scale_num = ScaleNumerator(d.cinfo, atLeast);
    d.cinfo.scale_denom = 8;
    d.cinfo.do_fancy_upsampling = FALSE;
  }
  if (!StartDecompress(d)) {
    return false;
  }
  const QSize decoded(static_cast<int>(d.cinfo.output_width),
                      static_cast<int>(d.cinfo.output_height));
  if (out.size() != decoded || out.format() != format || !out.isDetached()) {
    out = QImage(decoded, format);
  }
  if (out.isNull()) {
    return false;
  }
  // The rows' padding stays zero, so files written from the picture are
  // reproducible.
  const qsizetype rowBytes = qsizetype{decoded.width()} * (format == QImage::Format_RGB32 ? 4 : 3);
  if (out.bytesPerLine() > rowBytes) {
    for (int y = 0; y < decoded.height(); ++y) {
      std::memset(out.scanLine(y) + rowBytes, 0,
                  static_cast<std::size_t>(out.bytesPerLine() - rowBytes));
    }
  }
  if (!DecodeRows(d, out.bits(), out.bytesPerLine())) {
    return false;
  }
  return d.trap.manager.num_warnings == 0;
}

}  // namespace vigilor::jpeg

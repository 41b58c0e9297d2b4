/*
 * Reads a whole JPEG file and decodes it through libjpeg into a BGR888 picture, and can also
 * describe the file. readJpeg works in order. It opens and reads the file, reads the header,
 * rejects CMYK and YCCK, allocates the picture, decodes the rows, and then fills the info. It
 * finds the frame marker with its own walk over the bytes. standardQuantTables builds a compressor
 * it then discards, only to read the default tables for a quality.
 */
#include "LibJpegReader.h"

#include "LibJpegErrorTrap.h"
#include "NativeFile.h"

#include <QFile>

#include <csetjmp>

namespace vigilor {

namespace {

// The start-of-frame marker (0xC0 to 0xCF, less DHT, JPG and DAC), found by
// walking the segments before the first scan; 0 when there is none.
int StartOfFrameMarker(const QByteArray& bytes) {
  const auto byteAt = [&bytes](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
  // The two SOI bytes are skipped without being checked.
  qsizetype i = 2;  // after SOI
  // At least a 0xFF and a marker byte must remain.
  while (i + 1 < bytes.size()) {
    if (byteAt(i) != 0xFF) {
      return 0;
    }
    while (i < bytes.size() && byteAt(i) == 0xFF) {
      ++i;  // fill bytes
    }
    if (i >= bytes.size()) {
      return 0;
    }
    const int marker = byteAt(i++);
    const bool isFrame =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (isFrame) {
      return marker;
    }
    // An SOS or EOI before any frame header means the file has none.
    if (marker == 0xDA || marker == 0xD9) {
      return 0;  // scan or end before any frame header
    }
    // TEM, RST0 to RST7 and SOI have no length field.
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
      continue;  // markers without a length
    }
    if (i + 1 >= bytes.size()) {
      return 0;
    }
    // The big-endian length counts its own two bytes, so it lands on the next marker. For FF D8 FF
    // E0 00 10, the marker read at 3 leaves i at 4, and the length 16 moves i to 20.
    i += (byteAt(i) << 8) | byteAt(i + 1);
  }
  return 0;
}

// The destructor runs on every return from readJpeg, so each early failure still releases
// libjpeg's memory.
struct Decompressor {
  jpeg_decompress_struct cinfo{};
  jpeg::ErrorTrap trap;

  Decompressor() { cinfo.err = jpeg::InstallTrap(trap); }
  ~Decompressor() { jpeg_destroy_decompress(&cinfo); }
  Decompressor(const Decompressor&) = delete;
  Decompressor& operator=(const Decompressor&) = delete;
};

// Reads the headers and chooses BGR output. Only plain values live in this
// frame, so the error trap can jump back here.
bool ReadHeader(Decompressor& d, const unsigned char* data, unsigned long size) {
  if (setjmp(d.trap.jump) != 0) {
    return false;
  }
  jpeg_create_decompress(&d.cinfo);
  jpeg_mem_src(&d.cinfo, data, size);
  // With TRUE, a file that has no image raises an error through the trap.
  jpeg_read_header(&d.cinfo, TRUE);
  // Set before decompression starts, so grey files are expanded into all three BGR bytes.
  d.cinfo.out_color_space = JCS_EXT_BGR;
  return true;
}

// Decodes every row into `bits`, rows `strideBytes` apart.
bool DecodeRows(Decompressor& d, unsigned char* bits, qsizetype strideBytes) {
  if (setjmp(d.trap.jump) != 0) {
    return false;
  }
  jpeg_start_decompress(&d.cinfo);
  while (d.cinfo.output_scanline < d.cinfo.output_height) {
    JSAMPROW row = bits + d.cinfo.output_scanline * static_cast<std::size_t>(strideBytes);
    jpeg_read_scanlines(&d.cinfo, &row, 1);
  }
  jpeg_finish_decompress(&d.cinfo);
  return true;
}

void FillInfo(const jpeg_decompress_struct& cinfo, int frameMarker, JpegInfo& info) {
  info.width = static_cast<int>(cinfo.image_width);
  info.height = static_cast<int>(cinfo.image_height);
  info.components = cinfo.num_components;
  // Only SOF0 counts, so SOF1, SOF2 or a marker that was not found (0) leave this false.
  info.baseline = frameMarker == 0xC0;
  info.progressive = cinfo.progressive_mode != 0;
  info.jfif = cinfo.saw_JFIF_marker != 0;
  info.ycbcr = cinfo.jpeg_color_space == JCS_YCbCr;
  // Cleared so that a reused JpegInfo does not keep the tables of an earlier file.
  info.quantTables.clear();
  // Undefined slots are skipped, so the vector holds only the defined tables, in slot order.
  for (const JQUANT_TBL* table : cinfo.quant_tbl_ptrs) {
    if (table == nullptr) {
      continue;
    }
    JpegQuantTable values{};
    for (std::size_t k = 0; k < values.size(); ++k) {
      values[k] = table->quantval[k];
    }
    info.quantTables.push_back(values);
  }
}

bool Fail(QString* error, const QString& path, const QString& reason) {
  if (error != nullptr) {
    *error = QStringLiteral("Unable to read %1: %2").arg(path, reason);
  }
  return false;
}

bool BuildQualityTables(jpeg_compress_struct& cinfo, jpeg::ErrorTrap& trap, int quality) {
  if (setjmp(trap.jump) != 0) {
    return false;
  }
  jpeg_create_compress(&cinfo);
  cinfo.in_color_space = JCS_RGB;
  cinfo.input_components = 3;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  return true;
}

}  // namespace

bool readJpeg(const QString& path, QImage& out, JpegInfo* info, QString* error) {
  QFile file;
  QString reason;
  if (!openNativeFile(file, path, QIODevice::ReadOnly, &reason)) {
    return Fail(error, path, reason);
  }
  // The bytes are kept after decoding, for the frame marker walk.
  const QByteArray bytes = file.readAll();
  Decompressor d;
  if (!ReadHeader(d, reinterpret_cast<const unsigned char*>(bytes.constData()),
                  static_cast<unsigned long>(bytes.size()))) {
    return Fail(error, path, jpeg::TrapText(d.trap));
  }
  // Rejected after the header and before any pixel memory is allocated.
  if (d.cinfo.jpeg_color_space == JCS_CMYK || d.cinfo.jpeg_color_space == JCS_YCCK) {
    return Fail(error, path, QStringLiteral("CMYK pictures are not supported"));
  }
  QImage picture(static_cast<int>(d.cinfo.image_width), static_cast<int>(d.cinfo.image_height),
                 QImage::Format_BGR888);
  if (picture.isNull()) {
    return Fail(error, path, QStringLiteral("not enough memory for the picture"));
  }
  if (!DecodeRows(d, picture.bits(), picture.bytesPerLine())) {
    return Fail(error, path, jpeg::TrapText(d.trap));
  }
  if (info != nullptr) {
    FillInfo(d.cinfo, StartOfFrameMarker(bytes), *info);
  }
  // out is assigned only here, so every failure leaves it untouched.
  out = std::move(picture);
  return true;
}

std::array<JpegQuantTable, 2> standardQuantTables(int quality) {
  // If building the tables fails, zero-filled tables are returned.
  std::array<JpegQuantTable, 2> tables{};
  jpeg_compress_struct cinfo{};
  jpeg::ErrorTrap trap;
  cinfo.err = jpeg::InstallTrap(trap);
  if (BuildQualityTables(cinfo, trap, quality)) {
    for (std::size_t t = 0; t < tables.size(); ++t) {
      for (std::size_t k = 0; k < 64; ++k) {
        // jpeg_set_defaults fills slot 0 with luminance and slot 1 with chrominance.
        tables[t][k] = cinfo.quant_tbl_ptrs[t]->quantval[k];
      }
    }
  }
  // Runs whether or not building succeeded.
  jpeg_destroy_compress(&cinfo);
  return tables;
}

}  // namespace vigilor

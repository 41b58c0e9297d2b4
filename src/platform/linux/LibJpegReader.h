#pragma once

#include "JpegReader.h"

#include <QImage>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace vigilor {

// One quantisation table, 64 values in row-major (natural) order.
using JpegQuantTable = std::array<std::uint16_t, 64>;

// What a JPEG file says about itself, beyond its pixels.
struct JpegInfo {
  int width = 0;
  int height = 0;
  int components = 0;
  bool baseline = false;                    // 8-bit sequential Huffman (SOF0)
  bool progressive = false;                 // SOF2 and the like
  bool jfif = false;                        // carries a JFIF APP0 marker
  bool ycbcr = false;                       // colour stored as YCbCr
  std::vector<JpegQuantTable> quantTables;  // the defined tables, by table number
};

// Decodes a JPEG file into a Format_BGR888 picture (grey files come out grey
// in all three components). Returns false with `out` untouched when the file
// cannot be read or decoded; `error` then says why.
bool readJpeg(const QString& path, QImage& out, JpegInfo* info = nullptr, QString* error = nullptr);

// The luminance and chrominance tables the codec builds for `quality` (1 to
// 100) with baseline-compatible values, to compare a file's tables with.
std::array<JpegQuantTable, 2> standardQuantTables(int quality);

class LibJpegReader final : public JpegReader {
 public:
  bool read(const QString& path, QImage& picture) const override { return readJpeg(path, picture); }
};

}  // namespace vigilor

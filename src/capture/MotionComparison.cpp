#include "MotionComparison.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vigilor {

namespace {

constexpr int kBytesPerPixel = 3;
constexpr int kRedOffset = 2;  // blue, green, red

void ConvertToBgr(QImage& bitmap) {
  if (bitmap.format() != QImage::Format_BGR888) {
    bitmap.convertTo(QImage::Format_BGR888);
  }
}

constexpr int kPixelsPerBlock = 16;
constexpr int kBlockBytes = kPixelsPerBlock * kBytesPerPixel;  // three 16-byte vectors

// 1 on the red byte of each pixel of a block, 0 on blue and green.
constexpr std::array<std::uint8_t, kBlockBytes> kRedBytes = [] {
  std::array<std::uint8_t, kBlockBytes> lanes{};
  for (int i = kRedOffset; i < kBlockBytes; i += kBytesPerPixel) {
    lanes[i] = 1;
  }
  return lanes;
}();

inline std::uint8_t AbsoluteDifference(std::uint8_t a, std::uint8_t b) {
  return static_cast<std::uint8_t>(a > b ? a - b : b - a);
}

// Changed pixels among `pixels` BGR pixels from the two row pointers on, for
// a threshold of 1 to 255. Picking every third byte keeps the compiler from
// using whole vector loads, so blocks of 16 pixels are compared byte for byte
// and a mask keeps the red results only; the count is an addition, not a
// branch. The bytes read are those of the compared pixels, nothing beyond.
std::int32_t ChangedInRow(const uchar* reference, const uchar* current, int pixels,
                          std::uint8_t threshold) {
  std::int32_t changed = 0;
  int pixel = 0;
  for (; pixel + kPixelsPerBlock <= pixels; pixel += kPixelsPerBlock) {
    const uchar* a = reference + qsizetype{pixel} * kBytesPerPixel;
    const uchar* b = current + qsizetype{pixel} * kBytesPerPixel;
    std::uint8_t inBlock = 0;  // at most 16
    for (int i = 0; i < kBlockBytes; ++i) {
      inBlock += static_cast<int>(AbsoluteDifference(a[i], b[i]) >= threshold) & kRedBytes[i];
    }
    changed += inBlock;
  }
  for (; pixel < pixels; ++pixel) {
    const qsizetype red = qsizetype{pixel} * kBytesPerPixel + kRedOffset;
    changed += static_cast<int>(AbsoluteDifference(reference[red], current[red]) >= threshold);
  }
  return changed;
}

// ---- despeckle: a row of change flags as bits, 64 pixels a word ----------

using MaskWord = std::uint64_t;
constexpr int kPixelsPerWord = 64;

#if defined(__SSE2__)
// Bit i set when byte i of a block differs by `threshold` or more between
// the two frames: three vector compares, each turned into 16 bits.
inline MaskWord DifferingBytes(const uchar* reference, const uchar* current, __m128i threshold) {
  MaskWord bits = 0;
  for (qsizetype part = 0; part < kBlockBytes / 16; ++part) {
    __m128i a;
    __m128i b;
    std::memcpy(&a, reference + 16 * part, sizeof a);
    std::memcpy(&b, current + 16 * part, sizeof b);
    const __m128i difference = _mm_or_si128(_mm_subs_epu8(a, b), _mm_subs_epu8(b, a));
    const __m128i reached = _mm_cmpeq_epi8(_mm_max_epu8(difference, threshold), difference);
    bits |= MaskWord{static_cast<std::uint16_t>(_mm_movemask_epi8(reached))} << (16 * part);
  }
  return bits;
}
#else
// Bit i set when byte i of `bytes`, each 0 or 1, is 1. One multiplication
// moves every byte's low bit to its own place in the top byte; the partial
// products never overlap, so no carry spoils them.
inline MaskWord PackedBytes(const std::uint8_t* bytes) {
  if constexpr (std::endian::native == std::endian::little) {
    MaskWord word = 0;
    std::memcpy(&word, bytes, sizeof word);
    return (word * 0x0102040810204080ULL) >> 56;
  } else {
    MaskWord packed = 0;
    for (int i = 0; i < 8; ++i) {
      packed |= MaskWord{bytes[i]} << i;
    }
    return packed;
  }
}

// Bit i set when byte i of a block differs by `threshold` or more between
// the two frames.
inline MaskWord DifferingBytes(const uchar* reference, const uchar* current,
                               std::uint8_t threshold) {
  std::array<std::uint8_t, kBlockBytes> flags{};
  for (int i = 0; i < kBlockBytes; ++i) {
    flags[i] = static_cast<std::uint8_t>(AbsoluteDifference(reference[i], current[i]) >= threshold);
  }
  MaskWord bits = 0;
  for (int j = 0; j < kBlockBytes / 8; ++j) {
    bits |= PackedBytes(flags.data() + 8 * j) << (8 * j);
  }
  return bits;
}
#endif

// The 16 pixels of a block as bits 0 to 15, from the block's 48 bits of
// differing bytes. The red bytes are every third from byte 2; each step
// joins neighbouring runs of their bits, doubling the runs' length (1, 2,
// 4, 8, 16 bits).
inline MaskWord RedBits(MaskWord byteBits) {
  MaskWord bits = (byteBits >> kRedOffset) & 0x2492'4924'9249ULL;
  bits = (bits | bits >> 2) & 0x0C30'C30C'30C3ULL;
  bits = (bits | bits >> 4) & 0x00F0'0F00'F00FULL;
  bits = (bits | bits >> 8) & 0x0000'FF00'00FFULL;
  return (bits | bits >> 16) & 0xFFFFULL;
}

// Sets bit x % 64 of word x / 64 of `words` for each changed pixel x of a
// row and clears the others. Returns whether any pixel changed. Each word is
// put together in a register and stored once.
bool MarkChangedBits(const uchar* reference, const uchar* current, int pixels,
                     std::uint8_t threshold, MaskWord* words) {
#if defined(__SSE2__)
  const __m128i blockThreshold = _mm_set1_epi8(static_cast<char>(threshold));
#else
  const std::uint8_t blockThreshold = threshold;
#endif
  const auto blockAt = [&](int pixel) {
    const qsizetype first = qsizetype{pixel} * kBytesPerPixel;
    return RedBits(DifferingBytes(reference + first, current + first, blockThreshold));
  };
  MaskWord any = 0;
  int pixel = 0;
  for (; pixel + kPixelsPerWord <= pixels; pixel += kPixelsPerWord) {
    MaskWord word = 0;
    for (int block = 0; block < kPixelsPerWord / kPixelsPerBlock; ++block) {
      word |= blockAt(pixel + block * kPixelsPerBlock) << (block * kPixelsPerBlock);
    }
    words[pixel / kPixelsPerWord] = word;
    any |= word;
  }
  if (pixel == pixels) {
    return any != 0;
  }
  // The last word, which the row does not fill.
  MaskWord word = 0;
  for (; pixel + kPixelsPerBlock <= pixels; pixel += kPixelsPerBlock) {
    word |= blockAt(pixel) << (pixel % kPixelsPerWord);
  }
  for (; pixel < pixels; ++pixel) {
    const qsizetype red = qsizetype{pixel} * kBytesPerPixel + kRedOffset;
    const bool changed = AbsoluteDifference(reference[red], current[red]) >= threshold;
    word |= MaskWord{changed ? 1U : 0U} << (pixel % kPixelsPerWord);
  }
  words[(pixels - 1) / kPixelsPerWord] = word;
  return (any | word) != 0;
}

// Changed pixels of a row that have at least one changed pixel among their
// eight neighbours. Each row of words has a zero word before and after it,
// bits past the rectangle are 0 and rows outside it are all zeros, so a
// neighbour outside the rectangle counts as unchanged without a test at the
// edges. Left and right neighbours are the words shifted by one bit, with
// the bit carried over from the word beside.
std::int32_t CountWithChangedNeighbour(const MaskWord* above, const MaskWord* row,
                                       const MaskWord* below, int words) {
  std::int32_t counted = 0;
  // The three rows' bits ORed, for the word before, this one and the next,
  // rolled along so each word is read once.
  MaskWord before = 0;
  MaskWord here = above[0] | row[0] | below[0];
  for (int w = 0; w < words; ++w) {
    const MaskWord after = above[w + 1] | row[w + 1] | below[w + 1];
    if (row[w] != 0) {
      const MaskWord left = here << 1 | before >> (kPixelsPerWord - 1);
      const MaskWord right = here >> 1 | after << (kPixelsPerWord - 1);
      const MaskWord neighbours = above[w] | below[w] | left | right;
      counted += std::popcount(row[w] & neighbours);
    }
    before = here;
    here = after;
  }
  return counted;
}

// The rectangle's changed pixels that have a changed neighbour, in a single
// pass over the frames: three rows of bits roll along, and row r is counted
// as soon as row r + 1 is marked. A row that did not change is not counted.
std::int32_t DespeckledChanged(const QImage& reference, const QImage& current, int x1, int x2,
                               int y1, int y2, std::uint8_t threshold,
                               std::vector<MaskWord>& maskRows) {
  const int pixels = x2 - x1;
  const int words = (pixels + kPixelsPerWord - 1) / kPixelsPerWord;
  // A zero word each side, then the row.
  const qsizetype stride = words + 2;
  maskRows.assign(3 * stride, 0);
  struct Row {
    MaskWord* bits;
    bool changed;
  };
  Row rows[3] = {{maskRows.data() + 1, false},
                 {maskRows.data() + 1 + stride, false},
                 {maskRows.data() + 1 + 2 * stride, false}};
  Row* above = &rows[0];
  Row* row = &rows[1];
  Row* below = &rows[2];

  const qsizetype firstByte = qsizetype{x1} * kBytesPerPixel;
  const auto mark = [&](int y, Row& mask) {
    mask.changed =
        MarkChangedBits(reference.constScanLine(y) + firstByte,
                        current.constScanLine(y) + firstByte, pixels, threshold, mask.bits);
  };

  std::int32_t counted = 0;
  mark(y1, *row);
  for (int y = y1; y < y2; ++y) {
    if (y + 1 < y2) {
      mark(y + 1, *below);
    } else {
      std::fill_n(below->bits, words, MaskWord{0});
      below->changed = false;
    }
    if (row->changed) {
      counted += CountWithChangedNeighbour(above->bits, row->bits, below->bits, words);
    }
    std::swap(above, row);  // the old row above is overwritten next
    std::swap(row, below);
  }
  return counted;
}

}  // namespace

bool CountChangedPixels(QImage& reference, QImage& current, Settings& settings, std::int32_t& total,
                        std::int32_t& unchanged, std::int32_t& changed) {
  std::vector<std::uint64_t> maskRows;
  return CountChangedPixels(reference, current, settings, total, unchanged, changed, maskRows);
}

bool CountChangedPixels(QImage& reference, QImage& current, Settings& settings, std::int32_t& total,
                        std::int32_t& unchanged, std::int32_t& changed,
                        std::vector<std::uint64_t>& maskRows) {
  const int threshold = settings.ChangeThreshold;
  if (reference.size() != current.size()) {
    return false;
  }
  ConvertToBgr(reference);
  ConvertToBgr(current);

  const int width = reference.width();
  const int height = reference.height();
  total = width * height;
  unchanged = 0;
  changed = 0;
  if (width == 0 || height == 0) {
    return true;  // no frame yet: nothing to compare, nothing to replace
  }

  // A bound below 2 means "to the end of the picture".
  if (settings.AreaY2 < 2) {
    settings.AreaY2 = height - 1;
  }
  if (settings.AreaX2 < 2) {
    settings.AreaX2 = width - 1;
  }

  // The rectangle was marked on a 320 x 240 picture and may reach past a
  // smaller frame. We clip it to the frame instead of refusing it, so a
  // smaller camera still watches the part of the rectangle it can see; the
  // stored rectangle stays as the user drew it.
  const int x1 = std::max(settings.AreaX1, 0);
  const int x2 = std::min(settings.AreaX2, width);
  const int y1 = std::max(settings.AreaY1, 0);
  const int y2 = std::min(settings.AreaY2, height);
  if (x2 <= x1 || y2 <= y1) {
    return true;  // reversed or outside the frame: nothing compared
  }

  const int pixelsPerRow = x2 - x1;
  const std::int32_t compared = pixelsPerRow * (y2 - y1);
  std::int32_t changedCount = 0;
  if (threshold <= 0) {
    // Every difference reaches it: only a pixel alone in a one-pixel
    // rectangle has no changed neighbour.
    changedCount = settings.Despeckle && compared == 1 ? 0 : compared;
  } else if (threshold <= 255 && settings.Despeckle) {
    changedCount = DespeckledChanged(reference, current, x1, x2, y1, y2,
                                     static_cast<std::uint8_t>(threshold), maskRows);
  } else if (threshold <= 255) {
    const qsizetype firstByte = qsizetype{x1} * kBytesPerPixel;
    const auto threshold8 = static_cast<std::uint8_t>(threshold);
    for (int y = y1; y < y2; ++y) {
      changedCount += ChangedInRow(reference.constScanLine(y) + firstByte,
                                   current.constScanLine(y) + firstByte, pixelsPerRow, threshold8);
    }
  }  // above 255 no difference can reach it
  changed = changedCount;
  unchanged = compared - changedCount;
  return true;
}

}  // namespace vigilor

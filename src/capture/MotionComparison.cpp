#include "MotionComparison.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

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

// Pixels [first, end) of a row, outside which no pixel changed.
struct PixelSpan {
  int first = 0;
  int end = 0;

  // Takes in pixels [from, to), which hold a changed one.
  void take(int from, int to) {
    if (end <= first) {
      first = from;
    }
    end = to;
  }
};

// Changed pixels among `pixels` BGR pixels from the two row pointers on, for
// a threshold of 1 to 255. Picking every third byte keeps the compiler from
// using whole vector loads, so blocks of 16 pixels are compared byte for byte
// and a mask keeps the red results only; the count is an addition, not a
// branch. The bytes read are those of the compared pixels, nothing beyond.
// With kFindSpan the span of the changed pixels is found on the way.
template <bool kFindSpan>
std::int32_t CountChangedInRow(const uchar* reference, const uchar* current, int pixels,
                               std::uint8_t threshold, PixelSpan* span) {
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
    if constexpr (kFindSpan) {
      if (inBlock != 0) {
        span->take(pixel, pixel + kPixelsPerBlock);
      }
    }
  }
  for (; pixel < pixels; ++pixel) {
    const qsizetype red = qsizetype{pixel} * kBytesPerPixel + kRedOffset;
    const bool isChanged = AbsoluteDifference(reference[red], current[red]) >= threshold;
    changed += static_cast<int>(isChanged);
    if constexpr (kFindSpan) {
      if (isChanged) {
        span->take(pixel, pixel + 1);
      }
    }
  }
  return changed;
}

std::int32_t ChangedInRow(const uchar* reference, const uchar* current, int pixels,
                          std::uint8_t threshold) {
  return CountChangedInRow<false>(reference, current, pixels, threshold, nullptr);
}

// Marks the changed pixels of a row in `mask`, laid out like the row itself:
// 1 on the red byte of a changed pixel, 0 on every other byte. Keeping the
// frame's layout spares the stride-3 picking that would stop vectorising;
// the neighbour test then steps by kBytesPerPixel. Returns the changed count
// and widens `span` to take in every changed pixel.
std::int32_t MarkChangedInRow(const uchar* reference, const uchar* current, int pixels,
                              std::uint8_t threshold, std::uint8_t* mask, PixelSpan& span) {
  std::int32_t changed = 0;
  int pixel = 0;
  for (; pixel + kPixelsPerBlock <= pixels; pixel += kPixelsPerBlock) {
    const qsizetype first = qsizetype{pixel} * kBytesPerPixel;
    const uchar* a = reference + first;
    const uchar* b = current + first;
    // Flags go to a local block first: stored straight into the mask, they
    // could alias the frames' bytes and the loop would not vectorise.
    std::array<std::uint8_t, kBlockBytes> flags{};
    std::uint8_t inBlock = 0;  // at most 16
    for (int i = 0; i < kBlockBytes; ++i) {
      flags[i] = static_cast<std::uint8_t>(
          static_cast<int>(AbsoluteDifference(a[i], b[i]) >= threshold) & kRedBytes[i]);
      inBlock += flags[i];
    }
    std::memcpy(mask + first, flags.data(), kBlockBytes);
    changed += inBlock;
    if (inBlock != 0) {
      span.take(pixel, pixel + kPixelsPerBlock);
    }
  }
  for (; pixel < pixels; ++pixel) {
    const qsizetype first = qsizetype{pixel} * kBytesPerPixel;
    const auto flag =
        static_cast<std::uint8_t>(AbsoluteDifference(reference[first + kRedOffset],
                                                     current[first + kRedOffset]) >= threshold);
    mask[first] = 0;
    mask[first + 1] = 0;
    mask[first + kRedOffset] = flag;
    changed += flag;
    if (flag != 0) {
      span.take(pixel, pixel + 1);
    }
  }
  return changed;
}

// Changed pixels of a marked row that have at least one changed pixel among
// their eight neighbours. Each mask row has a pixel of zeros before and after
// it, and rows outside the rectangle are all zeros, so a neighbour outside the
// rectangle counts as unchanged without a test at the edges.
std::int32_t CountWithChangedNeighbour(const std::uint8_t* above, const std::uint8_t* row,
                                       const std::uint8_t* below, int pixels) {
  constexpr int kLeft = -kBytesPerPixel;
  constexpr int kRight = kBytesPerPixel;
  const qsizetype bytes = qsizetype{pixels} * kBytesPerPixel;
  std::int32_t counted = 0;
  qsizetype i = 0;
  for (; i + kBlockBytes <= bytes; i += kBlockBytes) {
    const std::uint8_t* up = above + i;
    const std::uint8_t* here = row + i;
    const std::uint8_t* down = below + i;
    std::uint8_t inBlock = 0;  // at most 16: only red bytes are ever 1
    for (int j = 0; j < kBlockBytes; ++j) {
      const auto neighbour = static_cast<std::uint8_t>(
          up[j + kLeft] | up[j] | up[j + kRight] | here[j + kLeft] | here[j + kRight] |
          down[j + kLeft] | down[j] | down[j + kRight]);
      inBlock += here[j] & neighbour;
    }
    counted += inBlock;
  }
  for (; i < bytes; ++i) {
    const int neighbour = above[i + kLeft] | above[i] | above[i + kRight] | row[i + kLeft] |
                          row[i + kRight] | below[i + kLeft] | below[i] | below[i + kRight];
    counted += row[i] & neighbour;
  }
  return counted;
}

// One of the three rolling rows of flags.
struct MaskRow {
  std::uint8_t* flags = nullptr;
  std::int32_t changed = 0;
  PixelSpan span;  // outside it every flag is 0
};

// The rectangle's changed pixels that have a changed neighbour, in the same
// single pass over the frames: three rows of flags roll along, and row r is
// counted as soon as row r + 1 is marked.
//
// Marking costs a store per byte, which a still row does not need: after a
// row without change the next is first only counted, as without despeckling,
// and the span of its changed pixels marked from the cache when there is
// one. After a row with change the next is marked straight away, so a busy
// picture is read once. The neighbour test covers a row's changed span only.
std::int32_t DespeckledChanged(const QImage& reference, const QImage& current, int x1, int x2,
                               int y1, int y2, std::uint8_t threshold,
                               std::vector<std::uint8_t>& maskRows) {
  const int pixels = x2 - x1;
  const qsizetype rowBytes = qsizetype{pixels} * kBytesPerPixel;
  // A zero pixel each side, then the row; the stride keeps rows apart.
  const qsizetype stride = rowBytes + qsizetype{2} * kBytesPerPixel;
  maskRows.assign(3 * stride, 0);
  MaskRow rows[3] = {{maskRows.data() + kBytesPerPixel, 0, {}},
                     {maskRows.data() + kBytesPerPixel + stride, 0, {}},
                     {maskRows.data() + kBytesPerPixel + 2 * stride, 0, {}}};
  MaskRow* above = &rows[0];
  MaskRow* row = &rows[1];
  MaskRow* below = &rows[2];

  const auto clear = [](MaskRow& mask) {
    const PixelSpan& span = mask.span;
    if (span.first < span.end) {
      std::fill_n(mask.flags + qsizetype{span.first} * kBytesPerPixel,
                  qsizetype{span.end - span.first} * kBytesPerPixel, std::uint8_t{0});
    }
    mask.span = PixelSpan();
    mask.changed = 0;
  };
  const qsizetype firstByte = qsizetype{x1} * kBytesPerPixel;
  bool lastRowChanged = false;
  const auto mark = [&](int y, MaskRow& mask) {
    const uchar* a = reference.constScanLine(y) + firstByte;
    const uchar* b = current.constScanLine(y) + firstByte;
    if (lastRowChanged) {
      mask.span = PixelSpan();
      mask.changed = MarkChangedInRow(a, b, pixels, threshold, mask.flags, mask.span);
    } else {
      PixelSpan span;
      const std::int32_t changed = CountChangedInRow<true>(a, b, pixels, threshold, &span);
      clear(mask);
      if (changed > 0) {
        const qsizetype offset = qsizetype{span.first} * kBytesPerPixel;
        PixelSpan unused;
        MarkChangedInRow(a + offset, b + offset, span.end - span.first, threshold,
                         mask.flags + offset, unused);
        mask.span = span;
        mask.changed = changed;
      }
    }
    lastRowChanged = mask.changed > 0;
  };

  std::int32_t counted = 0;
  mark(y1, *row);
  for (int y = y1; y < y2; ++y) {
    if (y + 1 < y2) {
      mark(y + 1, *below);
    } else {
      clear(*below);
    }
    // A still row, the common case, has nothing to count.
    if (row->changed > 0) {
      const qsizetype offset = qsizetype{row->span.first} * kBytesPerPixel;
      counted += CountWithChangedNeighbour(above->flags + offset, row->flags + offset,
                                           below->flags + offset, row->span.end - row->span.first);
    }
    std::swap(above, row);  // the old row above is overwritten next
    std::swap(row, below);
  }
  return counted;
}

}  // namespace

bool CountChangedPixels(QImage& reference, QImage& current, Settings& settings, std::int32_t& total,
                        std::int32_t& unchanged, std::int32_t& changed) {
  std::vector<std::uint8_t> maskRows;
  return CountChangedPixels(reference, current, settings, total, unchanged, changed, maskRows);
}

bool CountChangedPixels(QImage& reference, QImage& current, Settings& settings, std::int32_t& total,
                        std::int32_t& unchanged, std::int32_t& changed,
                        std::vector<std::uint8_t>& maskRows) {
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

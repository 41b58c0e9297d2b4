#pragma once

#include "Settings.h"

#include <QImage>

#include <cstdint>
#include <vector>

namespace vigilor {

// Counts, inside the detection rectangle, the pixels whose red component
// changed by ChangeThreshold or more between `reference` and `current`.
//
// Returns false, writing no counter and converting nothing, when the frames
// differ in size. Otherwise both frames are left in Format_BGR888, `total` is
// the whole frame's pixel count, and unchanged + changed is the number of
// pixels compared. An AreaY2, then an AreaX2, below 2 is replaced in
// `settings` by the frame's last row or column index. Empty frames compare
// nothing and leave the settings alone.
//
// With Despeckle set, a changed pixel counts only when at least one of its
// eight neighbours changed too; neighbours outside the rectangle count as
// unchanged. It is worked out in the same pass, with three rows of change
// bits (64 pixels a word) kept in `maskRows`, which a caller that compares
// often keeps to reuse.
bool CountChangedPixels(QImage& reference, QImage& current, Settings& settings, std::int32_t& total,
                        std::int32_t& unchanged, std::int32_t& changed,
                        std::vector<std::uint64_t>& maskRows);
bool CountChangedPixels(QImage& reference, QImage& current, Settings& settings, std::int32_t& total,
                        std::int32_t& unchanged, std::int32_t& changed);

}  // namespace vigilor

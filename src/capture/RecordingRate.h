#pragma once

#include <cstdint>

namespace vigilor {

// The frame rate a recording runs at: the setting, brought into the
// dialog's 1 to 30 when a hand-edited file holds 0 or more.
std::uint32_t RecordingRate(std::uint32_t fps);

// The frame timer's interval: 90 % of the frame period, Round(900 / rate)
// with halves to even (15 gives 60 ms, 8 gives 112, 24 gives 38).
std::uint32_t FramePeriodMs(std::uint32_t fps);

// A timer interval from a whole-number setting: negative values give 0 and
// the product stops at the largest interval.
std::uint32_t IntervalMs(std::int64_t value, std::int64_t factorMs);

}  // namespace vigilor

/*
 * Turns recording settings into timer values: a frame rate clamped to 1–30, the frame timer's
 * period, and a setting scaled to milliseconds and clamped to the uint32 range.
 */
#include "RecordingRate.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vigilor {

std::uint32_t RecordingRate(std::uint32_t fps) { return std::clamp<std::uint32_t>(fps, 1, 30); }

std::uint32_t FramePeriodMs(std::uint32_t fps) {
  // nearbyint rounds halves to even in the default rounding mode.
  return static_cast<std::uint32_t>(std::nearbyint(900.0 / RecordingRate(fps)));
}

std::uint32_t IntervalMs(std::int64_t value, std::int64_t factorMs) {
  constexpr std::int64_t kLargest = std::numeric_limits<std::uint32_t>::max();
  // Clamping before multiplying keeps the product far from int64 overflow for ordinary factors: -3
  // gives 0, and 5 with factor 60000 gives 300000.
  const std::int64_t ms = std::clamp<std::int64_t>(value, 0, kLargest) * factorMs;
  return static_cast<std::uint32_t>(std::min(ms, kLargest));
}

}  // namespace vigilor

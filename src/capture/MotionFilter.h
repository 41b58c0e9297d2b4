#pragma once

#include "Settings.h"

#include <cstdint>

namespace vigilor {

// What a comparison means once the rules against false alarms are applied.
struct MotionVerdict {
  bool motion = false;   // shown on the motion indicator
  bool trigger = false;  // starts the armed reactions
};

// The rules that keep a change of light or a lone odd frame from setting off
// the reactions. Both look at a run of comparisons, so the filter remembers
// the last ones; with LightPercent 0 and MinFrames 1 every change is motion
// and every motion a trigger.
//
// - A change over LightPercent % of the compared pixels is a change of light:
//   that comparison and the next two are not motion, while the exposure
//   settles.
// - Motion triggers only on the MinFrames-th comparison in a row that finds
//   it, and on each one after that.
class MotionFilter {
 public:
  // Comparisons after a change of light that still are not motion.
  static constexpr int kSettlingComparisons = 2;

  explicit MotionFilter(const Settings& settings);

  // One comparison's counts; `compared` is the rectangle's pixel count.
  MotionVerdict judge(std::int32_t changed, std::int32_t compared);
  // Forgets the run, as when comparing starts afresh on a new frame size.
  void reset();

 private:
  bool isLightChange(std::int32_t changed, std::int32_t compared) const;

  const Settings& settings_;
  int settlingLeft_ = 0;
  std::int32_t inARow_ = 0;  // comparisons in a row with motion, up to MinFrames
};

}  // namespace vigilor

#include "MotionFilter.h"

namespace vigilor {

MotionFilter::MotionFilter(const Settings& settings) : settings_(settings) {}

MotionVerdict MotionFilter::judge(std::int32_t changed, std::int32_t compared) {
  // Light is followed whether or not detection is on, so switching it on
  // right after a light change still waits for the exposure.
  bool settling = false;
  if (isLightChange(changed, compared)) {
    settlingLeft_ = kSettlingComparisons;
    settling = true;
  } else if (settlingLeft_ > 0) {
    --settlingLeft_;
    settling = true;
  }

  MotionVerdict verdict;
  verdict.motion = changed > 0 && settings_.MotionEnabled && !settling;
  if (!verdict.motion) {
    inARow_ = 0;
    return verdict;
  }
  // Counting stops at the goal, so a long run cannot overflow.
  if (inARow_ < settings_.MinFrames) {
    ++inARow_;
  }
  verdict.trigger = inARow_ >= settings_.MinFrames;
  return verdict;
}

void MotionFilter::reset() {
  settlingLeft_ = 0;
  inARow_ = 0;
}

bool MotionFilter::isLightChange(std::int32_t changed, std::int32_t compared) const {
  // "More than" the share: changed / compared > LightPercent / 100, in
  // integers. 64 bits, as a 4K rectangle times 100 passes 2^31.
  return settings_.LightPercent > 0 && compared > 0 &&
         std::int64_t{changed} * 100 > std::int64_t{settings_.LightPercent} * compared;
}

}  // namespace vigilor

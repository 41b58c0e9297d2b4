#include "MotionDetector.h"

#include "MotionComparison.h"

namespace vigilor {

MotionDetector::MotionDetector(Settings& settings, RunState& state, VideoSource& source)
    : settings_(settings), state_(state), source_(source), filter_(settings) {}

MotionTick MotionDetector::tick() {
  if (state_.ReferenceFrame.isNull()) {
    // Before the first frame the grab fails and the reference stays empty;
    // the next tick tries again.
    if (source_.grabFrame(state_.ReferenceFrame)) {
      announceFirstReference();
    }
  }
  source_.grabFrame(state_.CurrentFrame);

  MotionTick result;
  if (!CountChangedPixels(state_.ReferenceFrame, state_.CurrentFrame, settings_, result.total,
                          result.unchanged, result.changed, maskRows_)) {
    // Another camera, another frame size: restart the comparison from this
    // frame rather than failing on every tick until the user notices. An
    // empty reference here means the first frame arrived between the grabs.
    const bool firstFrame = state_.ReferenceFrame.isNull();
    state_.ReferenceFrame = state_.CurrentFrame;
    if (firstFrame) {
      announceFirstReference();
    } else {
      result.sizeChanged = true;
    }
    filter_.reset();
    return result;
  }
  // The current frame becomes the reference. Swapping instead of copying
  // hands the old reference's memory to the next grab, so the tick neither
  // allocates nor makes the grab copy a shared picture before overwriting it.
  state_.ReferenceFrame.swap(state_.CurrentFrame);
  const MotionVerdict verdict = filter_.judge(result.changed, result.unchanged + result.changed);
  result.motion = verdict.motion;
  result.trigger = verdict.trigger;
  return result;
}

void MotionDetector::announceFirstReference() {
  if (onFirstReference) {
    onFirstReference(state_.ReferenceFrame);
  }
}

}  // namespace vigilor

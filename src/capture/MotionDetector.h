#pragma once

#include "MotionFilter.h"
#include "RunState.h"
#include "Settings.h"
#include "VideoSource.h"

#include <QImage>

#include <cstdint>
#include <functional>
#include <vector>

namespace vigilor {

// What one motion tick found.
struct MotionTick {
  std::int32_t total = 0;
  std::int32_t unchanged = 0;
  std::int32_t changed = 0;
  // The frame size changed since the last tick: the new frame became the
  // reference and nothing was compared.
  bool sizeChanged = false;
  bool motion = false;   // changed pixels while detection is on, no change of light
  bool trigger = false;  // motion that starts the reactions (MinFrames in a row)
};

// The frame work of the motion timer's tick: grab, compare with the previous
// frame, keep the new frame as the next reference, and judge the change by
// the rules against false alarms. The caller checks that a source is open,
// shows motion and runs the reactions on a trigger.
class MotionDetector {
 public:
  MotionDetector(Settings& settings, RunState& state, VideoSource& source);

  MotionTick tick();

  // Called with the first reference frame the detector grabs, so the
  // detection-area editor has a picture before the dialog is first opened.
  std::function<void(const QImage& frame)> onFirstReference;

 private:
  void announceFirstReference();

  Settings& settings_;
  RunState& state_;
  VideoSource& source_;
  MotionFilter filter_;
  std::vector<std::uint64_t> maskRows_;  // the comparison's rows, kept between ticks
};

}  // namespace vigilor

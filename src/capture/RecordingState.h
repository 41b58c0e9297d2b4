#pragma once

#include "RunState.h"

namespace vigilor {

// Where video recording stands, kept in one place so the recording control
// and the recorder never disagree. The RunState flags the rest of the window
// reads (VideoArmed, ManualRecording, RecordingPaused, RecordingFileOpen)
// follow every change.
class RecordingState {
 public:
  enum class Mode {
    kIdle,
    kArmed,         // motion video waits for motion
    kMotionFrames,  // motion video writes frames: during motion and its tail
    kManual,        // the manual recording writes frames
    kManualPaused,
  };

  explicit RecordingState(RunState& flags);

  Mode mode() const { return mode_; }
  bool motionArmed() const { return mode_ == Mode::kArmed || mode_ == Mode::kMotionFrames; }
  bool manual() const { return mode_ == Mode::kManual || mode_ == Mode::kManualPaused; }
  bool paused() const { return mode_ == Mode::kManualPaused; }
  bool fileOpen() const { return fileOpen_; }

  void setMode(Mode mode);
  // A file takes frames (true) or none is open any more (false).
  void setFileOpen(bool open);

 private:
  RunState& flags_;
  Mode mode_ = Mode::kIdle;
  bool fileOpen_ = false;
};

}  // namespace vigilor

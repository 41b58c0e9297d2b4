/*
 * Holds the recording mode and whether a file is open, and copies every change into the shared
 * RunState flags.
 */
#include "RecordingState.h"

namespace vigilor {

// Going through setMode writes the idle flags into RunState at once.
RecordingState::RecordingState(RunState& flags) : flags_(flags) { setMode(Mode::kIdle); }

void RecordingState::setMode(Mode mode) {
  mode_ = mode;
  flags_.VideoArmed = motionArmed();
  flags_.ManualRecording = manual();
  flags_.RecordingPaused = paused();
}

void RecordingState::setFileOpen(bool open) {
  fileOpen_ = open;
  flags_.RecordingFileOpen = open;
}

}  // namespace vigilor

#pragma once

#include <QImage>
#include <QString>

#include <cstdint>

namespace vigilor {

// The main window's run-time flags and counters; everything starts false or 0.
struct RunState {
  // CamelCase like the Settings fields, which these flags are read beside.
  // NOLINTBEGIN(readability-identifier-naming)
  QString ProgramDir;  // the executable's folder, no trailing separator
  QImage ReferenceFrame;
  QImage CurrentFrame;

  bool SnapshotArmed = false;
  bool EmailArmed = false;
  bool AlarmArmed = false;
  bool VideoArmed = false;  // follows the recording's state too
  bool SnapshotHoldActive = false;

  // Kept in step by the recording's own state; read them, do not set them.
  bool ManualRecording = false;
  bool RecordingPaused = false;
  bool RecordingFileOpen = false;
  std::uint32_t NextFramePosition = 0;

  std::int32_t EmailsSent = 0;
  bool EmailWaitActive = false;
  bool DailyTimerRunning = false;

  bool FtpInhibitActive = false;
  bool FtpConnected = false;
  bool FtpFirstDone = false;

  bool AppLaunched = false;
  // NOLINTEND(readability-identifier-naming)
};

}  // namespace vigilor

#pragma once

#include "Clock.h"
#include "JpegWriter.h"
#include "Settings.h"
#include "VideoSource.h"

#include <QString>

namespace vigilor {

// How a snapshot went, for the main window's handler.
struct SnapshotResult {
  enum class Outcome {
    kInvalid = 0,
    kSaved,        // the file was written
    kNoFrame,      // no frame had arrived yet: nothing named, nothing written
    kWriteFailed,  // `error` says why; SnapNumber and LastSnapshotPath were still set
  };
  Outcome outcome = Outcome::kInvalid;
  QString path;               // the name chosen (empty with kNoFrame)
  bool showFullPath = false;  // status bar: show `path` in full, else keep SnapFile
  QString error;              // the message for the user, empty unless kWriteFailed
};

// Takes snapshots: grab a frame, stamp it, name it, write it as JPEG. The
// timers, the hold, the status bar and the message boxes stay with the
// caller.
class SnapshotCapture {
 public:
  SnapshotCapture(Settings& settings, VideoSource& source, JpegWriter& writer, Clock& clock);

  // A snapshot after motion: stamped when UseSnapOverlay is set, named by the
  // overwrite, increment or date/time rule, remembered as LastSnapshotPath.
  SnapshotResult takeMotionSnapshot();
  // The "Snapshot" button: stamped when UseManualSnapOverlay is set, named by
  // the increment rule or SnapFile itself.
  SnapshotResult takeManualSnapshot();

 private:
  enum class Kind { kMotion, kManual };
  SnapshotResult take(Kind kind);

  Settings& settings_;
  VideoSource& source_;
  JpegWriter& writer_;
  Clock& clock_;
};

}  // namespace vigilor

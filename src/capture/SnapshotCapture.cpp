#include "SnapshotCapture.h"

#include "Overlay.h"
#include "SnapshotNaming.h"

#include <QImage>

namespace vigilor {

SnapshotCapture::SnapshotCapture(Settings& settings, VideoSource& source, JpegWriter& writer,
                                 Clock& clock)
    : settings_(settings), source_(source), writer_(writer), clock_(clock) {}

SnapshotResult SnapshotCapture::takeMotionSnapshot() { return take(Kind::kMotion); }

SnapshotResult SnapshotCapture::takeManualSnapshot() { return take(Kind::kManual); }

SnapshotResult SnapshotCapture::take(Kind kind) {
  SnapshotResult result;
  QImage frame;
  if (!source_.grabFrame(frame) || frame.isNull()) {
    // In the first moments after a source opens there is no picture yet. An
    // empty file would only confuse the browser and the mail, so nothing is
    // written and the counter and LastSnapshotPath keep their values.
    result.outcome = SnapshotResult::Outcome::kNoFrame;
    return result;
  }

  // One instant for both the stamp and a dated name, so they agree.
  const QDateTime now = clock_.localNow();
  const bool stamp =
      kind == Kind::kMotion ? settings_.UseSnapOverlay : settings_.UseManualSnapOverlay;
  if (stamp) {
    StampOverlay(frame, settings_.SnapOverlayFormat, settings_, now);
  }

  const SnapName name =
      kind == Kind::kMotion ? MotionSnapName(settings_, now) : ManualSnapName(settings_);
  settings_.LastSnapshotPath = name.path;
  result.path = name.path;
  result.showFullPath = name.showFullPath;

  result.error = writer_.write(frame, name.path);
  result.outcome = result.error.isEmpty() ? SnapshotResult::Outcome::kSaved
                                          : SnapshotResult::Outcome::kWriteFailed;
  return result;
}

}  // namespace vigilor

#include "VideoRecordingControl.h"

#include "BackupNaming.h"
#include "ClipNaming.h"
#include "FileDialogs.h"
#include "NativeFile.h"
#include "RecordingRate.h"

#include <QFileInfo>

#include <algorithm>

namespace vigilor {

namespace {

const QString kNeedSource = QStringLiteral("A video source needs to be selected.");
const QString kNeedFolder = QStringLiteral("You need to set a valid video filename");
const QString kStop = QStringLiteral("Stop");
const QString kVideo = QStringLiteral("Video");
const QString kZeroLength = QStringLiteral("00:00:00  ");
constexpr int kMaxPreSeconds = 10;

}  // namespace

VideoRecordingControl::VideoRecordingControl(const AviRecorder::Services& services,
                                             AviRecorder& recorder, Timer& keepFramesTimer)
    : s_(services), recorder_(recorder), keepFramesTimer_(keepFramesTimer) {}

std::optional<QString> VideoRecordingControl::backupNameFor(const QString& path) {
  for (int n = 0; n <= kMostBackupNumber; ++n) {
    const QString name = BackupFileName(path, n);
    if (!nativeEntryExists(name) && !nativeIsSymLink(name)) {
      return name;
    }
  }
  return std::nullopt;
}

// The replace confirmation. Returns false when the click ends here.
bool VideoRecordingControl::confirmReplace() {
  QString& videoFile = s_.settings.VideoFile;
  if (!nativeEntryExists(videoFile)) {
    return true;
  }
  s_.ui.beep();
  const MessageAnswer answer =
      s_.ui.showMessage(QLatin1Char('"') + videoFile +
                            QStringLiteral("\" already exists. Do you want to replace it?"),
                        MessageButtons::kYesNo, s_.view.windowTopLeft() + QPoint(100, 50));
  if (answer != MessageAnswer::kNo) {
    return true;
  }
  const std::optional<QString> chosen =
      s_.ui.askSaveFileName(VideoSaveDialog(s_.state.ProgramDir, videoFile));
  if (!chosen) {
    return false;
  }
  videoFile = *chosen;
  s_.view.showVideoFile(videoFile);
  return true;
}

bool VideoRecordingControl::folderExists() const {
  const QString& videoFile = s_.settings.VideoFile;
  const qsizetype slash = videoFile.lastIndexOf(QLatin1Char('/'));
  if (slash < 0) {
    return false;  // a name without a folder
  }
  return nativeIsFolder(slash == 0 ? QStringLiteral("/") : videoFile.left(slash));
}

// Moves an existing file at VideoFile to a free backup name. Refuses, with a
// message, when that cannot be done: the old file must never be lost.
bool VideoRecordingControl::moveAside(QString& backup) {
  backup.clear();
  const QString& videoFile = s_.settings.VideoFile;
  if (!nativeEntryExists(videoFile)) {
    return true;
  }
  const std::optional<QString> name = backupNameFor(videoFile);
  if (name && nativeRename(videoFile, *name)) {
    backup = *name;
    return true;
  }
  s_.ui.showMessage(QStringLiteral("\"%1\" could not be moved aside to make room for the new "
                                   "video, so nothing was recorded.")
                        .arg(videoFile));
  return false;
}

void VideoRecordingControl::restore(const QString& backup) {
  if (nativeEntryExists(recordingFile_)) {
    nativeRemove(recordingFile_);
  }
  if (!backup.isEmpty()) {
    nativeRename(backup, recordingFile_);
  }
}

void VideoRecordingControl::dropBackup(const QString& backup) {
  if (!backup.isEmpty() && nativeEntryExists(backup)) {
    nativeRemove(backup);
  }
}

void VideoRecordingControl::toggleMotionVideo(bool cameraAwaited) {
  if (!s_.source.isActive() && !(s_.recording.motionArmed() && cameraAwaited)) {
    s_.ui.showMessage(kNeedSource);
    return;
  }
  if (s_.recording.manual()) {
    s_.ui.showMessage(QStringLiteral("A Manual video capture is in progress!"));
    return;
  }
  if (s_.recording.motionArmed()) {
    disarmMotionVideo();
  } else if (s_.settings.ClipPerEvent) {
    armClips();
  } else {
    armMotionVideo();
  }
}

bool VideoRecordingControl::prepareFile(QString& backup) {
  if (!confirmReplace()) {
    return false;
  }
  if (!folderExists()) {
    s_.ui.showMessage(kNeedFolder);
    return false;
  }
  return moveAside(backup);
}

void VideoRecordingControl::armMotionVideo() {
  QString backup;
  if (!prepareFile(backup)) {
    return;
  }
  recordingFile_ = s_.settings.VideoFile;
  clipPerEvent_ = false;
  capNoticeShown_ = false;
  s_.recording.setMode(RecordingState::Mode::kArmed);
  s_.view.showMotionVideoSwitch(true);
  s_.framesTimer.setEnabled(false);
  beforeNewFile();
  if (recorder_.createFile(recordingFile_, s_.settings.Fps)) {
    // The arming countdown counts VideoTailSeconds as milliseconds, so with
    // the usual delays no frame is written before the first motion.
    s_.recording.setMode(RecordingState::Mode::kMotionFrames);
    s_.videoTimer.setIntervalMs(IntervalMs(s_.settings.VideoTailSeconds, 1));
    s_.videoTimer.setEnabled(true);
    s_.view.showRecordedLength(kZeroLength);
    dropBackup(backup);
    return;
  }
  // Straight to the disarming, not through the switch's source check: a
  // source lost during the compression dialog must not leave a half-built
  // file armed.
  disarmMotionVideo();
  restore(backup);
}

// Clips are named when their motion begins, so arming only checks the
// folder and takes the compression every clip of this arming uses.
void VideoRecordingControl::armClips() {
  if (!folderExists()) {
    s_.ui.showMessage(kNeedFolder);
    return;
  }
  const std::optional<CompressionChoice> compression =
      recorder_.chooseCompression(s_.settings.VideoFile);
  if (!compression) {
    return;
  }
  // The camera's own stream is kept from now, so the first clip can begin
  // before its motion.
  if (compression->codec == VideoCodec::kCameraStream && !recorder_.watchCameraStream()) {
    return;
  }
  clipCompression_ = *compression;
  clipPerEvent_ = true;
  capNoticeShown_ = false;
  recordingFile_.clear();
  s_.recording.setMode(RecordingState::Mode::kArmed);
  s_.view.showMotionVideoSwitch(true);
  s_.framesTimer.setIntervalMs(FramePeriodMs(s_.settings.Fps));
  startKeepingFrames();
}

void VideoRecordingControl::disarmMotionVideo() {
  keepFramesTimer_.setEnabled(false);
  keptFrames_.clear();
  finishFile();
  recorder_.stopWatchingCameraStream();
  s_.recording.setMode(RecordingState::Mode::kIdle);
  s_.view.showMotionVideoSwitch(false);
  if (!clipPerEvent_ && s_.state.NextFramePosition < 2 && nativeEntryExists(recordingFile_)) {
    nativeRemove(recordingFile_);  // no frame was written
  }
}

bool VideoRecordingControl::copiesCameraStream() const {
  return clipPerEvent_ ? clipCompression_.codec == VideoCodec::kCameraStream
                       : recorder_.copiesCameraStream();
}

void VideoRecordingControl::startKeepingFrames() {
  keptFrames_.clear();
  if (copiesCameraStream()) {
    return;  // the camera's packets are kept where they arrive
  }
  const auto seconds =
      static_cast<std::size_t>(std::clamp(s_.settings.PreSeconds, 0, kMaxPreSeconds));
  keptFrames_.setFrameLimit(seconds * RecordingRate(s_.settings.Fps));
  if (seconds == 0) {
    return;  // nothing kept, nothing grabbed
  }
  keepFramesTimer_.setIntervalMs(FramePeriodMs(s_.settings.Fps));
  keepFramesTimer_.setEnabled(true);
}

void VideoRecordingControl::onKeepFramesTick() {
  if (s_.recording.mode() != RecordingState::Mode::kArmed) {
    return;
  }
  std::shared_ptr<const DeliveredFrame> frame = s_.source.grabDelivered();
  if (!frame) {
    return;
  }
  if (keptFrames_.keep({std::move(frame), s_.clock.localNow()}) == PreMotionBuffer::Kept::kCapped &&
      !capNoticeShown_) {
    capNoticeShown_ = true;
    const double seconds = static_cast<double>(keptFrames_.size()) / RecordingRate(s_.settings.Fps);
    s_.view.showStatusText(
        QStringLiteral("The frames before motion fill their 64 MiB: recordings begin %1 s "
                       "before the motion.")
            .arg(seconds, 0, 'f', 1));
  }
}

// Motion after a quiet spell: a new clip where clips are made, then the
// frames kept from before the motion.
void VideoRecordingControl::startMotionFrames() {
  keepFramesTimer_.setEnabled(false);
  const std::vector<KeptFrame> kept = keptFrames_.takeAll();
  if (clipPerEvent_ && !startClip()) {
    return;
  }
  s_.recording.setMode(RecordingState::Mode::kMotionFrames);
  recorder_.writeKeptFrames(kept);
}

void VideoRecordingControl::endMotionFrames() {
  if (s_.recording.mode() != RecordingState::Mode::kMotionFrames) {
    return;
  }
  s_.recording.setMode(RecordingState::Mode::kArmed);
  if (clipPerEvent_) {
    finishClip();
  } else {
    recorder_.stopCopying();
  }
  startKeepingFrames();
}

bool VideoRecordingControl::startClip() {
  recordingFile_ = ClipFileName(s_.settings.VideoFile, s_.clock.localNow(), nativeEntryExists);
  beforeNewFile();
  if (!recorder_.createFile(recordingFile_, s_.settings.Fps, clipCompression_)) {
    if (nativeEntryExists(recordingFile_)) {
      nativeRemove(recordingFile_);  // what the failed build left
    }
    recordingFile_.clear();
    disarmMotionVideo();
    return false;
  }
  s_.view.showStatusText(recordingFile_);
  s_.view.showRecordedLength(kZeroLength);
  return true;
}

// Closes the clip with its index written and synced, so it plays as it is.
void VideoRecordingControl::finishClip() {
  recorder_.finishFile();
  if (recordingFile_.isEmpty()) {
    return;  // no clip was begun, or it was finished already
  }
  if (s_.state.NextFramePosition < 2) {
    nativeRemove(recordingFile_);  // no frame was written
  } else {
    s_.settings.LastVideo = recordingFile_;
  }
  recordingFile_.clear();
}

void VideoRecordingControl::finishFile() {
  if (clipPerEvent_) {
    finishClip();
  } else {
    recorder_.finishFile();
  }
}

void VideoRecordingControl::toggleManualVideo() {
  if (!s_.source.isActive()) {
    s_.ui.showMessage(kNeedSource);
    return;
  }
  if (s_.recording.motionArmed()) {
    s_.ui.showMessage(
        QStringLiteral("Automatic capture needs to be stopped to enable manual capture"));
    return;
  }
  if (s_.view.manualVideoCaption() == kVideo) {
    startManualVideo();
  } else {
    stopManualVideo();
  }
}

void VideoRecordingControl::startManualVideo() {
  QString backup;
  if (!prepareFile(backup)) {
    return;
  }
  recordingFile_ = s_.settings.VideoFile;
  clipPerEvent_ = false;
  s_.recording.setMode(RecordingState::Mode::kManual);
  s_.view.setManualVideoCaption(kStop);
  beforeNewFile();
  if (recorder_.createFile(recordingFile_, s_.settings.Fps)) {
    dropBackup(backup);
    s_.view.showRecordedLength(kZeroLength);
    s_.view.showRecordingLabel(false);
    return;
  }
  stopManualVideo();
  restore(backup);
}

void VideoRecordingControl::stopManualVideo() {
  const bool paused = s_.recording.paused();
  s_.recording.setMode(RecordingState::Mode::kIdle);
  s_.view.setManualVideoCaption(kVideo);
  recorder_.finishFile();
  recorder_.stopWatchingCameraStream();
  s_.view.hideRecordingLabel();
  if (paused) {
    s_.view.showPausePicture(false);
  }
}

void VideoRecordingControl::togglePause() {
  if (!s_.recording.manual()) {
    return;
  }
  const bool pause = !s_.recording.paused();
  s_.view.showPausePicture(pause);
  s_.framesTimer.setEnabled(!pause);
  if (pause) {
    recorder_.stopCopying();
  } else {
    recorder_.startCopying();
  }
  s_.recording.setMode(pause ? RecordingState::Mode::kManualPaused : RecordingState::Mode::kManual);
  s_.view.showRecordingLabel(pause);
}

void VideoRecordingControl::onVideoTailElapsed() {
  if (s_.recording.motionArmed()) {
    s_.framesTimer.setEnabled(false);
    endMotionFrames();
  }
}

void VideoRecordingControl::chooseVideoFile() {
  const QString& videoFile = s_.settings.VideoFile;
  const std::optional<QString> chosen =
      s_.ui.askSaveFileName(VideoSaveDialog(QFileInfo(videoFile).absolutePath(), videoFile));
  if (chosen) {
    s_.settings.VideoFile = *chosen;
    s_.view.showVideoFile(*chosen);
  }
}

void VideoRecordingControl::onFrameTick() {
  const AviRecorder::Tick tick = recorder_.writeNextFrame();
  // A camera that changed its picture (it came back with another size, or
  // its own stream changed) must not end a watch left alone: motion video
  // goes on in a new file.
  if (tick == AviRecorder::Tick::kStreamChanged ||
      (tick == AviRecorder::Tick::kFormatError && s_.recording.motionArmed())) {
    goOnInNewFile();
    return;
  }
  if (tick != AviRecorder::Tick::kFormatError) {
    return;
  }
  stopManualVideo();
  s_.ui.showFailure(FailureKind::kRecordingWrite,
                    QStringLiteral("There is an error with the file format."));
}

// The camera's picture changed (its size, or its own stream's codec or
// parameters): the finished file plays as it is, and the recording goes on
// in a new one: the next clip, or for one file a file named as a clip would
// be beside it, which the rest of this recording goes into.
void VideoRecordingControl::goOnInNewFile() {
  const bool writing = s_.recording.mode() == RecordingState::Mode::kMotionFrames ||
                       s_.recording.mode() == RecordingState::Mode::kManual;
  bool built = false;
  if (clipPerEvent_) {
    finishClip();
    built = startClip();
  } else {
    recorder_.finishFile();
    recordingFile_ = ClipFileName(s_.settings.VideoFile, s_.clock.localNow(), nativeEntryExists);
    beforeNewFile();
    built = recorder_.createFile(recordingFile_, s_.settings.Fps, recorder_.compression());
    if (built) {
      s_.view.showStatusText(recordingFile_);
    }
  }
  if (!built) {
    if (s_.recording.manual()) {
      stopManualVideo();
    } else if (s_.recording.motionArmed()) {
      disarmMotionVideo();
    }
    return;
  }
  if (writing) {
    recorder_.startCopying();
  }
}

void VideoRecordingControl::onCameraLost() {
  if (s_.recording.manual()) {
    stopManualVideo();
    return;
  }
  if (!s_.recording.motionArmed()) {
    return;
  }
  // Frames from before the loss must not open the recording after it.
  keptFrames_.clear();
  if (clipPerEvent_) {
    finishClip();
  } else {
    recorder_.suspendFile();
  }
  if (s_.recording.mode() == RecordingState::Mode::kMotionFrames) {
    s_.recording.setMode(RecordingState::Mode::kArmed);
    startKeepingFrames();
  }
}

void VideoRecordingControl::onMotion() {
  if (!s_.recording.motionArmed()) {
    return;
  }
  if (s_.recording.mode() == RecordingState::Mode::kArmed) {
    startMotionFrames();
    if (!s_.recording.motionArmed()) {
      return;  // the clip could not be built
    }
  }
  // Restarting the countdown keeps frames coming until VideoTailSeconds
  // after the last motion.
  s_.framesTimer.setEnabled(true);
  s_.videoTimer.setEnabled(false);
  s_.videoTimer.setIntervalMs(IntervalMs(s_.settings.VideoTailSeconds, 1000));
  s_.videoTimer.setEnabled(true);
}

}  // namespace vigilor

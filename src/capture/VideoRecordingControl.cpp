#include "VideoRecordingControl.h"

#include "FileDialogs.h"
#include "FilePaths.h"
#include "RecordingRate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vigilor {

namespace {

const QString kNeedSource = QStringLiteral("A video source needs to be selected.");
const QString kNeedFolder = QStringLiteral("You need to set a valid video filename");
const QString kStop = QStringLiteral("Stop");
const QString kVideo = QStringLiteral("Video");
const QString kZeroLength = QStringLiteral("00:00:00  ");
constexpr int kBackupAttempts = 100;

}  // namespace

VideoRecordingControl::VideoRecordingControl(const AviRecorder::Services& services,
                                             AviRecorder& recorder)
    : s_(services), recorder_(recorder) {}

std::optional<QString> VideoRecordingControl::backupNameFor(const QString& path) {
  QString name = ReplaceExtension(path, QStringLiteral(".tmp"));
  const QString stem = PathWithoutExtension(path);
  for (int n = 1; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++n) {
    if (n > kBackupAttempts) {
      return std::nullopt;
    }
    name = stem + QStringLiteral("~%1.tmp").arg(n);
  }
  return name;
}

// The replace confirmation. Returns false when the click ends here.
bool VideoRecordingControl::confirmReplace() {
  QString& videoFile = s_.settings.VideoFile;
  if (!QFileInfo::exists(videoFile)) {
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
  return QFileInfo(slash == 0 ? QStringLiteral("/") : videoFile.left(slash)).isDir();
}

// Moves an existing file at VideoFile to a free backup name. Refuses, with a
// message, when that cannot be done: the old file must never be lost.
bool VideoRecordingControl::moveAside(QString& backup) {
  backup.clear();
  const QString& videoFile = s_.settings.VideoFile;
  if (!QFileInfo::exists(videoFile)) {
    return true;
  }
  const std::optional<QString> name = backupNameFor(videoFile);
  if (name && QFile::rename(videoFile, *name)) {
    backup = *name;
    return true;
  }
  s_.ui.showMessage(QStringLiteral("\"%1\" could not be moved aside to make room for the new "
                                   "video, so nothing was recorded.")
                        .arg(videoFile));
  return false;
}

void VideoRecordingControl::restore(const QString& backup) {
  if (QFileInfo::exists(recordingFile_)) {
    QFile::remove(recordingFile_);
  }
  if (!backup.isEmpty()) {
    QFile::rename(backup, recordingFile_);
  }
}

void VideoRecordingControl::dropBackup(const QString& backup) {
  if (!backup.isEmpty() && QFileInfo::exists(backup)) {
    QFile::remove(backup);
  }
}

void VideoRecordingControl::toggleMotionVideo(bool cameraAwaited) {
  if (!s_.source.isActive() && !(s_.state.VideoArmed && cameraAwaited)) {
    s_.ui.showMessage(kNeedSource);
    return;
  }
  if (s_.state.ManualRecording) {
    s_.ui.showMessage(QStringLiteral("A Manual video capture is in progress!"));
    return;
  }
  if (s_.state.VideoArmed) {
    disarmMotionVideo();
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
  s_.state.VideoArmed = true;
  s_.state.ManualRecording = false;
  s_.view.showMotionVideoSwitch(true);
  s_.state.RecordingFileOpen = false;
  s_.state.RecordingBuildOk = true;
  s_.framesTimer.setEnabled(false);
  recorder_.createFile(recordingFile_, s_.settings.Fps);
  if (s_.state.RecordingBuildOk) {
    s_.framesTimer.setEnabled(true);
    s_.view.showRecordedLength(kZeroLength);
    dropBackup(backup);
    return;
  }
  s_.framesTimer.setEnabled(false);
  s_.state.RecordingFileOpen = true;  // so finishFile releases what the build opened
  // Straight to the disarming, not through the switch's source check: a
  // source lost during the compression dialog must not leave a half-built
  // file armed.
  disarmMotionVideo();
  restore(backup);
}

void VideoRecordingControl::disarmMotionVideo() {
  recorder_.finishFile();
  s_.state.VideoArmed = false;
  s_.view.showMotionVideoSwitch(false);
  if (s_.state.NextFramePosition < 2 && QFileInfo::exists(recordingFile_)) {
    QFile::remove(recordingFile_);  // no frame was written
  }
}

void VideoRecordingControl::toggleManualVideo() {
  if (!s_.source.isActive()) {
    s_.ui.showMessage(kNeedSource);
    return;
  }
  if (s_.state.VideoArmed) {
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
  s_.state.ManualRecording = true;
  s_.state.VideoArmed = false;
  s_.view.setManualVideoCaption(kStop);
  s_.state.RecordingPaused = false;
  s_.state.RecordingFileOpen = false;
  s_.state.RecordingBuildOk = true;
  recorder_.createFile(recordingFile_, s_.settings.Fps);
  if (s_.state.RecordingBuildOk) {
    dropBackup(backup);
    s_.view.showRecordedLength(kZeroLength);
    s_.view.showRecordingLabel(false);
    return;
  }
  s_.state.RecordingFileOpen = true;
  stopManualVideo();
  restore(backup);
}

void VideoRecordingControl::stopManualVideo() {
  s_.state.ManualRecording = false;
  s_.view.setManualVideoCaption(kVideo);
  recorder_.finishFile();
  s_.view.hideRecordingLabel();
  if (s_.state.RecordingPaused) {
    s_.view.showPausePicture(false);
  }
}

void VideoRecordingControl::togglePause() {
  if (!s_.state.ManualRecording) {
    return;
  }
  const bool pause = !s_.state.RecordingPaused;
  s_.view.showPausePicture(pause);
  s_.framesTimer.setEnabled(!pause);
  s_.state.RecordingPaused = pause;
  s_.view.showRecordingLabel(pause);
}

void VideoRecordingControl::startTailCountdown() {
  s_.videoTimer.setIntervalMs(IntervalMs(s_.settings.VideoTailSeconds, 1000));
  s_.videoTimer.setEnabled(true);
  s_.state.VideoTailCountdownStarted = true;
}

void VideoRecordingControl::onVideoTailElapsed() {
  if (s_.state.VideoArmed) {
    s_.framesTimer.setEnabled(false);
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
  if (recorder_.writeNextFrame() != AviRecorder::Tick::kFormatError) {
    return;
  }
  if (s_.state.ManualRecording) {
    stopManualVideo();
  } else {
    disarmMotionVideo();
  }
  s_.ui.showFailure(FailureKind::kRecordingWrite,
                    QStringLiteral("There is an error with the file format."));
}

void VideoRecordingControl::onCameraLost() {
  if (s_.state.ManualRecording) {
    stopManualVideo();
    return;
  }
  if (s_.state.VideoArmed) {
    recorder_.suspendFile();
  }
}

void VideoRecordingControl::onMotion() {
  if (s_.state.VideoArmed && !s_.state.VideoTailCountdownStarted) {
    startTailCountdown();
  }
  if (s_.state.VideoArmed && s_.state.VideoTailCountdownStarted) {
    // Restarting the countdown keeps frames coming until VideoTailSeconds
    // after the last motion.
    s_.framesTimer.setEnabled(true);
    s_.videoTimer.setEnabled(false);
    s_.videoTimer.setIntervalMs(IntervalMs(s_.settings.VideoTailSeconds, 1000));
    s_.videoTimer.setEnabled(true);
  }
}

}  // namespace vigilor

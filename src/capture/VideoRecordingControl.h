#pragma once

#include "AviRecorder.h"
#include "PreMotionBuffer.h"

#include <QString>

#include <functional>
#include <optional>

namespace vigilor {

// Decides when video is recorded: motion video (armed by the video switch;
// frames while there is motion and VideoTailSeconds after it, all into one
// file, or with ClipPerEvent each motion event into a file of its own) and
// manual video (the manual video button starts and stops, the pause button
// pauses). An existing file is replaced only after the user agrees, and is
// kept aside until the new file has been built. With PreSeconds, motion
// video keeps the last seconds of frames while it waits and begins each
// motion with them.
class VideoRecordingControl {
 public:
  VideoRecordingControl(const AviRecorder::Services& services, AviRecorder& recorder,
                        Timer& keepFramesTimer);

  // While `cameraAwaited` (lost, with no source open) motion video can still
  // be switched off.
  void toggleMotionVideo(bool cameraAwaited = false);
  void toggleManualVideo();
  void togglePause();
  void onVideoTailElapsed();
  void chooseVideoFile();
  void onFrameTick();
  // While motion video waits: keeps the camera's latest frame.
  void onKeepFramesTick();
  // Finishes whatever file is open, complete and playable (the program is
  // closing).
  void finishFile();
  // The motion monitor's video steps, on every tick with motion.
  void onMotion();
  // The camera was lost while the watch waits for it: a manual recording is
  // stopped and kept; a motion recording stays armed with everything so far
  // readable in its file, and goes on in it at the next motion.
  void onCameraLost();

  // Where an existing file goes while a new one is built: the first free
  // backup name (BackupNaming.h); nothing when all are taken.
  static std::optional<QString> backupNameFor(const QString& path);

  // The file a recording has open or is creating; empty while idle.
  QString fileBeingWritten() const {
    return s_.recording.mode() == RecordingState::Mode::kIdle ? QString() : recordingFile_;
  }
  // Called just before a recording creates its file.
  std::function<void()> beforeNewFile = [] {};

 private:
  // Before either kind of recording builds its file: the replace question,
  // the folder check and the old file moved aside to `backup`.
  bool prepareFile(QString& backup);
  bool confirmReplace();
  bool folderExists() const;
  bool moveAside(QString& backup);
  void restore(const QString& backup);
  static void dropBackup(const QString& backup);
  void armMotionVideo();
  void armClips();
  void disarmMotionVideo();
  void startMotionFrames();
  void endMotionFrames();
  bool startClip();
  void finishClip();
  void startKeepingFrames();
  bool copiesCameraStream() const;
  void goOnInNewFile();
  void startManualVideo();
  void stopManualVideo();

  AviRecorder::Services s_;
  AviRecorder& recorder_;
  Timer& keepFramesTimer_;
  PreMotionBuffer keptFrames_;
  QString recordingFile_;  // the file the current recording writes
  // Fixed when motion video is armed, so a settings change meanwhile
  // cannot mix the two ways of recording.
  bool clipPerEvent_ = false;
  CompressionChoice clipCompression_;
  bool capNoticeShown_ = false;
};

}  // namespace vigilor

#pragma once

#include "AviRecorder.h"

#include <QString>

#include <optional>

namespace vigilor {

// Decides when video is recorded: motion video (armed by the video switch;
// frames while there is motion and VideoTailSeconds after it, all into one file)
// and manual video (the manual video button starts and stops, the pause button pauses). An
// existing file is replaced only after the user agrees, and is kept aside
// until the new file has been built.
class VideoRecordingControl {
 public:
  explicit VideoRecordingControl(const AviRecorder::Services& services, AviRecorder& recorder);

  // While `cameraAwaited` (lost, with no source open) motion video can still
  // be switched off.
  void toggleMotionVideo(bool cameraAwaited = false);
  void toggleManualVideo();
  void togglePause();
  void startTailCountdown();
  void onVideoTailElapsed();
  void chooseVideoFile();
  void onFrameTick();
  // The motion monitor's video steps, on every tick with motion.
  void onMotion();
  // The camera was lost while the watch waits for it: a manual recording is
  // stopped and kept; a motion recording stays armed with everything so far
  // readable in its file, and goes on in it at the next motion.
  void onCameraLost();

  // Where an existing file goes while a new one is built: its name with
  // ".tmp"; when that name is taken, the first free of name~1.tmp,
  // name~2.tmp, ...
  static std::optional<QString> backupNameFor(const QString& path);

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
  void disarmMotionVideo();
  void startManualVideo();
  void stopManualVideo();

  AviRecorder::Services s_;
  AviRecorder& recorder_;
  QString recordingFile_;  // the file the current recording writes
};

}  // namespace vigilor

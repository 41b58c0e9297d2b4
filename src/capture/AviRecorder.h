#pragma once

#include "CameraStreamRecorder.h"
#include "Clock.h"
#include "PreMotionBuffer.h"
#include "RecordingState.h"
#include "RecordingView.h"
#include "RunState.h"
#include "Settings.h"
#include "Timer.h"
#include "Ui.h"
#include "VideoSource.h"
#include "VideoWriter.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace vigilor {

// Writes the live picture into a video file (AVI, or H.264 in MP4 by the
// file's name): createFile opens a file and fixes its format from one probe
// frame, each frame timer tick appends a frame, finishFile closes the file.
// When frames flow is decided by the recording control and the motion
// monitor.
class AviRecorder {
 public:
  struct Services {
    Settings& settings;
    RunState& state;
    RecordingState& recording;
    VideoSource& source;
    VideoWriter& writer;
    CameraStreamRecorder& streamCopy;
    Ui& ui;
    Clock& clock;
    Timer& framesTimer;
    Timer& videoTimer;
    RecordingView& view;
  };

  enum class Tick {
    kInvalid = 0,
    kNothing,        // no file, no frame yet: nothing written
    kWritten,        // one more frame in the file
    kWriteFailed,    // not counted; the recording goes on, and the first failure
                     // after a written frame is shown
    kFormatError,    // the frame no longer fits the file: the file is closed, and
                     // the caller switches the recording off and tells the user
    kStreamChanged,  // the camera's own stream changed: its file is finished,
                     // and the recording goes on in a new one
  };

  explicit AviRecorder(const Services& services);

  // Builds a new file and returns whether it worked; on success the file is
  // open and the frame timer runs. Asks for the compression when it is on,
  // unless `compression` was chosen before. A cancelled compression choice or
  // a missing probe frame fail without a message; a failure leaves nothing
  // open.
  bool createFile(const QString& fileName, std::uint32_t fps,
                  std::optional<CompressionChoice> compression = std::nullopt);
  // How a file of that name stores its frames: the compression dialog's
  // answer when compression is on (kept as the next one's start), or its
  // last answer without a dialog when AskCodec is off; else full frames for
  // AVI and H.264 at the usual quality for MP4; nothing when the user
  // cancels.
  std::optional<CompressionChoice> chooseCompression(const QString& fileName);
  // One frame timer tick.
  Tick writeNextFrame();
  // Frames kept from before the motion, oldest first, each stamped with its
  // own time. Frames that do not fit the file are left out. A file of the
  // camera's own stream begins with the packets it kept instead.
  void writeKeptFrames(const std::vector<KeptFrame>& frames);
  // The camera's own stream, stored as it arrives: whether the open file
  // takes it, and the watch on the camera that keeps its last seconds.
  bool copiesCameraStream() const { return copying_; }
  // How the last file built stores its frames.
  const CompressionChoice& compression() const { return compression_; }
  // Starts keeping the open network camera's packets; false, after telling
  // the user, when the open source is not a network camera.
  bool watchCameraStream();
  void stopWatchingCameraStream();
  // The camera's packets go into the open file, or stop going into it.
  void startCopying();
  void stopCopying();
  // Stops both timers and finishes the file if one is open.
  void finishFile();
  // Stops both timers and makes what was written readable, but keeps the
  // file open so the recording can go on in it.
  void suspendFile();

  // The file's format, kept from the probe frame: BITMAPINFOHEADER of a
  // bottom-up 24-bit DIB.
  static QByteArray bitmapInfoHeader(int width, int height);
  // The bytes of its pixel array: rows padded to 4 bytes.
  static std::uint32_t dibImageBytes(int width, int height);
  // "hh:mm:ss  " for `seconds`; hours may run past two digits.
  static QString recordedLengthText(std::uint32_t seconds);

 private:
  bool grabProbe(QImage& probe);
  bool buildFailed(const QString& reason);
  bool stampsOverlay() const;
  Tick writeFrame(const QDateTime& taken);
  bool createCopyFile(const QString& fileName);
  Tick copyTick();

  Services s_;
  QImage frame_;  // reused by every tick, so grabbing allocates once
  std::uint32_t rate_ = 0;
  bool streamReady_ = false;
  bool writerOpen_ = false;         // the writer holds a file, also one whose build failed
  bool writeFailureShown_ = false;  // for this recording, since its last written frame
  bool copying_ = false;            // the open file takes the camera's own stream
  CompressionChoice compression_;
  bool capNoticeShown_ = false;  // since the camera's stream is watched
};

}  // namespace vigilor

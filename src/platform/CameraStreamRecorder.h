#pragma once

#include "NetworkCamera.h"

#include <QString>

#include <cstdint>

namespace vigilor {

// Stores a network camera's own H.264 or H.265 in fragmented MP4 files as
// the camera sends it: nothing is decoded or encoded. While it watches a
// camera it keeps the camera's last seconds of packets, from a key frame, so
// a file can begin before the moment writing starts, and always with a key
// frame. Files reach the disk in whole, synced fragments, so a program
// killed mid-recording leaves them playable. Called on the UI thread; the
// packets arrive and are written on GStreamer's threads.
class CameraStreamRecorder {
 public:
  virtual ~CameraStreamRecorder() = default;

  // What the UI thread learns on each frame tick.
  struct Progress {
    std::uint64_t packets = 0;   // pictures in the open file
    double seconds = 0;          // the open file's length
    QString error;               // a failed write, or a camera whose stream
                                 // never came or cannot be stored, told once
    bool streamChanged = false;  // the camera changed its stream: the file
                                 // is finished, nothing more goes into it
    bool keptCapped = false;     // the memory cap, not the seconds, limits
                                 // what is kept from before writing starts
    double keptSeconds = 0;      // how far back what is kept reaches
  };

  // Connects to the main stream of `camera` and keeps its packets from the
  // key frame at or before `keepSeconds` ago, within 64 MiB. A connection
  // that fails or ends is made again every few seconds, quietly once the
  // camera's pictures have come. Replaces a camera
  // watched before, whose file is closed.
  virtual void watch(const NetworkCamera& camera, int keepSeconds) = 0;
  // Closes the file and the connection.
  virtual void stopWatching() = 0;
  virtual bool watching() const = 0;

  // Creates the file; nothing goes into it before startWriting().
  virtual QString openFile(const QString& path) = 0;
  // Writes the kept packets into the open file, then each one as it
  // arrives; with nothing kept yet, from the camera's next key frame. After
  // a pause the file's time goes on where it stopped.
  virtual void startWriting() = 0;
  // New packets stop going into the file; the file stays open.
  virtual void stopWriting() = 0;
  // Finishes and closes the file; harmless with none open. The reason of a
  // failure.
  virtual QString closeFile() = 0;
  virtual bool fileOpen() const = 0;

  virtual Progress progress() = 0;
};

}  // namespace vigilor

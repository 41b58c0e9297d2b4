#pragma once

// Reads AVI files back with the real clients: ffprobe and GStreamer.

#include <QImage>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace vigilor::test {

struct FfprobeStream {
  bool ok = false;
  QString codecName;
  QString codecTag;
  int width = 0;
  int height = 0;
  QString frameRate;
  QString pixelFormat;   // "yuv420p" for what phones play
  double duration = -1;  // seconds, as the container says
  int readFrames = -1;   // frames decoded (-count_frames)
  std::vector<std::int64_t> packetPts;
  std::vector<std::int64_t> keyPacketPts;  // of the key frames only
  bool allPacketsKey = false;
  QString errors;  // what ffprobe said on its error output
};

// ffprobe's view of the first video stream, with every frame decoded.
FfprobeStream Ffprobe(const QString& path);

struct DecodedFrame {
  std::int64_t ptsNs = -1;
  int number = -1;  // FrameNumber of the picture
  QImage picture;
};

// Every frame GStreamer decodes from the file, played to the end.
std::vector<DecodedFrame> GstDecodeAll(const QString& path, QString* error = nullptr);

// The frame GStreamer shows after a key-frame seek to `positionNs`.
DecodedFrame GstSeekAndShow(const QString& path, std::int64_t positionNs, QString* error = nullptr);

// The length gst-discoverer gives the file, in seconds; -1 when it gives none.
double GstDiscoveredSeconds(const QString& path);

// The times, in the track's time scale, that ffmpeg takes from an MP4's
// fragment index (`mfra`) for the fragments it reads; empty without one.
std::vector<std::int64_t> FfmpegIndexedFragmentTimes(const QString& path);

// The four-character ids of the file's top-level chunks with their forms,
// e.g. "RIFF AVI ", "RIFF AVIX".
QStringList TopLevelChunks(const QString& path);

}  // namespace vigilor::test

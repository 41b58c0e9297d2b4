#pragma once

#include "AviFrames.h"
#include "VideoFileWriter.h"

#include <QColor>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace vigilor::test {

// The kinds of recording the browser must play: uncompressed ("DIB ") and
// Motion-JPEG ("MJPG") AVI files, made by GStreamer's muxer and by the
// program's own writer, and the program's H.264 in MP4.
struct Recording {
  const char* codec;
  const char* encoder;  // the GStreamer chain between the test picture and the muxer
  VideoCodec ownCodec = VideoCodec::kInvalid;  // with no chain: our writer's codec
};
inline const Recording kRecordings[] = {
    {"DIB", "videoconvert ! video/x-raw,format=BGR"},
    {"MJPG", "videoconvert ! video/x-raw,format=RGB ! jpegenc"},
    {"OwnDIB", nullptr, VideoCodec::kUncompressed},
    {"OwnMJPG", nullptr, VideoCodec::kMotionJpeg},
    {"OwnH264", nullptr, VideoCodec::kH264},
};

// A file of the program's own writer: its first sample is empty, as every
// recording's is, so `samples` samples hold one picture fewer.
inline bool makeOwnRecording(VideoCodec codec, int samples, const QString& path) {
  VideoFileWriter writer;  // MP4 for an MP4 name
  CompressionChoice choice;
  choice.codec = codec;
  if (!StartAvi(writer, path, 10, choice, 160, 120).isEmpty()) {
    return false;
  }
  QImage picture(160, 120, QImage::Format_BGR888);
  picture.fill(QColor(230, 200, 60));
  for (int position = 1; position < samples; ++position) {
    writer.waitForRoom();
    if (!writer.writeFrame(static_cast<std::uint32_t>(position), picture).isEmpty()) {
      return false;
    }
  }
  return writer.close().isEmpty();
}

// Writes `frames` samples of a test picture at 10 frames a second.
inline bool makeRecording(const Recording& recording, int frames, const QString& path) {
  if (recording.encoder == nullptr) {
    return makeOwnRecording(recording.ownCodec, frames, path);
  }
  const QString pipeline =
      QStringLiteral(
          "videotestsrc num-buffers=%1 ! video/x-raw,width=160,height=120,framerate=10/1 ! %2 ! "
          "avimux ! filesink")
          .arg(frames)
          .arg(QString::fromLatin1(recording.encoder));
  QProcess launch;
  launch.start(QStringLiteral("gst-launch-1.0"),
               QStringList{QStringLiteral("-q")} + QProcess::splitCommand(pipeline) +
                   QStringList{QStringLiteral("location=") + path});
  return launch.waitForFinished(30000) && launch.exitCode() == 0 && QFileInfo(path).size() > 0;
}

}  // namespace vigilor::test

#pragma once

#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace vigilor::test {

// The kinds of recording the browser must play: uncompressed ("DIB ") and
// Motion-JPEG ("MJPG") AVI files. They are made here by GStreamer's muxer;
// files written by the program's own recorder belong in this table too, made
// by a function of the same shape.
struct Recording {
  const char* codec;
  const char* encoder;  // the GStreamer chain between the test picture and the muxer
};
inline const Recording kRecordings[] = {
    {"DIB", "videoconvert ! video/x-raw,format=BGR"},
    {"MJPG", "videoconvert ! video/x-raw,format=RGB ! jpegenc"},
};

// Writes `frames` frames of the colour-bar test picture at 10 frames a second.
inline bool makeRecording(const Recording& recording, int frames, const QString& path) {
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

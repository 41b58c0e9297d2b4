#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace vigilor::test {

// avi_write_helper recording in a process of its own, so a test can kill it
// mid-file. The helper prints the position of each frame it has written.
class WriteHelperProcess {
 public:
  // `codec` is "dib", "mjpg" or "h264" (for an .mp4 path).
  bool start(const QString& path, std::uint32_t fps, const QString& codec) {
    process_.start(QStringLiteral(AVI_WRITE_HELPER), {path, QString::number(fps), codec});
    return process_.waitForStarted();
  }
  // Waits until the helper has reported at least `count` frames; returns the
  // last count it reported.
  int waitForFrames(int count) {
    while (reported_ < count && process_.waitForReadyRead(5000)) {
      while (process_.canReadLine()) {
        reported_ = process_.readLine().trimmed().toInt();
      }
    }
    return reported_;
  }
  int reported() const { return reported_; }
  // SIGKILL: the file is never finished.
  void kill() {
    process_.kill();
    process_.waitForFinished();
  }

 private:
  QProcess process_;
  int reported_ = 0;
};

}  // namespace vigilor::test

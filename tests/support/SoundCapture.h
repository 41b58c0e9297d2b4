#pragma once

#include "TempDir.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <functional>

namespace vigilor::test {

// Stands in for the sound card: each sound a GstSoundPlayer starts goes into
// its own WAVE file (8,000 Hz, 8-bit, mono, like the built-in sounds), written
// in real time as a card would play it. A sound that was cut off keeps what
// was heard up to the cut; its header keeps wavenc's placeholder length,
// which sox reads up to the end of the file.
class SoundCapture {
 public:
  explicit SoundCapture(QString dir) : dir_(std::move(dir)) { QDir().mkpath(dir_); }

  std::function<QString()> output() {
    return [this] {
      const QString file = QStringLiteral("%1/heard-%2.wav").arg(dir_).arg(++count_);
      files_ << file;
      // The mixer cuts the stream into 10 ms buffers, so the sink, which
      // waits for each buffer's time, writes at the pace a card would play.
      // It mixes in 16 bits (its 8-bit mixing adds the silence offset), and
      // the undithered conversion back gives the very bytes that were played.
      return QStringLiteral(
                 "identity ! audiomixer ! "
                 "capsfilter caps=\"audio/x-raw,format=S16LE,rate=8000,channels=1\" ! "
                 "audioconvert dithering=none noise-shaping=none ! "
                 "capsfilter caps=\"audio/x-raw,format=U8,rate=8000,channels=1\" ! wavenc ! "
                 "filesink sync=true location=\"%1\"")
          .arg(file);
    };
  }

  // Every output asked for, in order. An output that failed to start may
  // have left an empty file or none.
  QStringList files() const { return files_; }
  // The sounds that reached the output, in the order they started.
  QStringList heard() const {
    QStringList result;
    for (const QString& file : files_) {
      if (!samples(file).isEmpty()) result << file;
    }
    return result;
  }

  // The sound bytes of a WAVE file: everything after the "data" chunk's
  // header, up to the length it declares.
  static QByteArray samples(const QString& file) {
    const QByteArray bytes = TempDir::readBytes(file);
    const qsizetype tag = bytes.indexOf("data", 12);
    if (tag < 0 || tag + 8 > bytes.size()) return {};
    const auto* size = reinterpret_cast<const unsigned char*>(bytes.constData() + tag + 4);
    const qsizetype declared = size[0] | size[1] << 8 | size[2] << 16 | qsizetype{size[3]} << 24;
    return bytes.mid(tag + 8, declared);
  }

  // Length in seconds as sox measures it ("sox FILE -n stat"); -1 when sox
  // cannot read the file.
  static double soxSeconds(const QString& file) {
    const QString report = sox({file, QStringLiteral("-n"), QStringLiteral("stat")});
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral(R"(Length \(seconds\):\s*([0-9.]+))")).match(report);
    return match.hasMatch() ? match.captured(1).toDouble() : -1;
  }
  // sox's description of a file ("sox --i FILE").
  static QString soxInfo(const QString& file) { return sox({QStringLiteral("--i"), file}); }
  // Makes a test sound with sox: a sine tone of `seconds` at `hz`, written in
  // the capture's own format so it passes through the player unchanged.
  static bool makeTone(const QString& file, double seconds, int hz) {
    QProcess process;
    process.start(QStringLiteral("sox"),
                  {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("8000"),
                   QStringLiteral("-b"), QStringLiteral("8"), QStringLiteral("-c"),
                   QStringLiteral("1"), file, QStringLiteral("synth"), QString::number(seconds),
                   QStringLiteral("sine"), QString::number(hz)});
    return process.waitForFinished(10000) && process.exitCode() == 0;
  }

 private:
  static QString sox(const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("sox"), arguments);
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAll());
  }

  QString dir_;
  int count_ = 0;
  QStringList files_;
};

}  // namespace vigilor::test

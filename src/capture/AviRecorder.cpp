#include "AviRecorder.h"

#include "CameraAddress.h"
#include "NativeFile.h"
#include "Overlay.h"
#include "RecordingRate.h"

#include <QElapsedTimer>

#include <algorithm>

#include <chrono>
#include <thread>

namespace vigilor {

namespace {

const QString kBuildFailed =
    QStringLiteral("Unable to build AVI file with the specified compression format.");
const QString kWriteFailed = QStringLiteral("Error during Write to AVI File.");
constexpr qint64 kProbeWaitMs = 2000;
// How the settings file names the compression dialog's last answer.
const QString kMotionJpegCode = QStringLiteral("MJPG");
const QString kCameraStreamCode = QStringLiteral("COPY");
constexpr int kMaxPreSeconds = 10;
constexpr int kCopyProgressMs = 250;

QString CodecCode(VideoCodec codec) {
  switch (codec) {
    case VideoCodec::kMotionJpeg:
      return kMotionJpegCode;
    case VideoCodec::kCameraStream:
      return kCameraStreamCode;
    case VideoCodec::kH264:
      return QStringLiteral("H264");
    case VideoCodec::kUncompressed:
    case VideoCodec::kInvalid:
      break;
  }
  return QStringLiteral("DIB ");
}
constexpr auto kProbePoll = std::chrono::milliseconds(10);

void Put32(QByteArray& bytes, int at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    bytes[at + i] = static_cast<char>(value >> (8 * i));
  }
}

}  // namespace

AviRecorder::AviRecorder(const Services& services) : s_(services) {}

std::uint32_t AviRecorder::dibImageBytes(int width, int height) {
  const std::uint32_t rowBytes = (static_cast<std::uint32_t>(width) * 3 + 3) & ~3U;
  return rowBytes * static_cast<std::uint32_t>(height);
}

QByteArray AviRecorder::bitmapInfoHeader(int width, int height) {
  QByteArray header(40, '\0');
  Put32(header, 0, 40);
  Put32(header, 4, static_cast<std::uint32_t>(width));
  Put32(header, 8, static_cast<std::uint32_t>(height));  // positive: bottom-up rows
  Put32(header, 12, 1U | (24U << 16));                   // one plane, 24 bits
  Put32(header, 20, dibImageBytes(width, height));
  return header;
}

QString AviRecorder::recordedLengthText(std::uint32_t seconds) {
  return QString::asprintf("%.2u:%.2u:%.2u  ", seconds / 3600, (seconds / 60) % 60, seconds % 60);
}

bool AviRecorder::grabProbe(QImage& probe) {
  // A camera opened a moment ago (motion video armed at start-up) has not
  // delivered its first picture yet; it arrives on the streaming thread, so
  // a short wait here needs no event loop and lets no click in meanwhile.
  QElapsedTimer waited;
  waited.start();
  while (!s_.source.grabFrame(probe) || probe.isNull()) {
    if (!s_.source.isActive() || waited.elapsed() >= kProbeWaitMs) {
      return false;
    }
    std::this_thread::sleep_for(kProbePoll);
  }
  return true;
}

bool AviRecorder::buildFailed(const QString& reason) {
  // The writer's reason (a full disk, a folder without write access) says
  // what the user has to fix.
  s_.ui.showFailure(FailureKind::kRecordingWrite, kBuildFailed + QLatin1Char('\n') + reason);
  return false;
}

namespace {

// The network camera the open source shows, with its password.
const NetworkCamera* OpenNetworkCamera(const Settings& settings) {
  for (const NetworkCamera& camera : settings.NetworkCameras) {
    if (camera.name == settings.CameraName) {
      return &camera;
    }
  }
  return nullptr;
}

}  // namespace

std::optional<CompressionChoice> AviRecorder::chooseCompression(const QString& fileName) {
  const bool mp4 = IsMp4VideoFile(fileName);
  // Only an RTSP camera sends a stream an MP4 file can take as it is.
  const NetworkCamera* camera = OpenNetworkCamera(s_.settings);
  const bool cameraStreamOffered = mp4 && camera != nullptr && isRtspAddress(camera->address);
  if (!s_.settings.VideoCompression) {
    // Without compression an AVI file takes full frames; an MP4 file can
    // only be H.264, at the usual quality.
    return mp4 ? CompressionChoice{VideoCodec::kH264, CompressionChoice::kDefaultQuality}
               : CompressionChoice{};
  }
  // The dialog opens on its last answer. A remembered codec this file or
  // source cannot take (the camera's own stream without an RTSP camera, an
  // MP4 codec for AVI, a hand-edited name) opens on the file's first codec.
  CompressionChoice remembered{VideoCodec::kUncompressed,
                               std::clamp(s_.settings.VideoQuality, 1, 100)};
  if (mp4) {
    remembered.codec = cameraStreamOffered && s_.settings.VideoCodecChoice == kCameraStreamCode
                           ? VideoCodec::kCameraStream
                           : VideoCodec::kH264;
  } else if (s_.settings.VideoCodecChoice == kMotionJpegCode) {
    remembered.codec = VideoCodec::kMotionJpeg;
  }
  if (!s_.settings.AskCodec) {
    // Nobody may be at the desk: build with what OK on the dialog would
    // give, and keep the stored answer for when its camera is back.
    return remembered;
  }
  const std::optional<CompressionAnswer> answer =
      s_.ui.askVideoCompression(remembered, cameraStreamOffered);
  if (!answer) {
    return std::nullopt;
  }
  s_.settings.VideoCodecChoice = CodecCode(answer->choice.codec);
  s_.settings.VideoQuality = answer->choice.quality;
  if (answer->useWithoutAsking) {
    s_.settings.AskCodec = false;
    s_.view.showAskCodec(false);
  }
  return answer->choice;
}

bool AviRecorder::createFile(const QString& fileName, std::uint32_t fps,
                             std::optional<CompressionChoice> compression) {
  rate_ = RecordingRate(fps);
  s_.framesTimer.setIntervalMs(FramePeriodMs(fps));
  s_.state.NextFramePosition = 1;
  streamReady_ = false;
  writeFailureShown_ = false;
  copying_ = false;
  if (nativeEntryExists(fileName)) {
    nativeRemove(fileName);
  }
  if (compression && compression->codec == VideoCodec::kCameraStream) {
    compression_ = *compression;
    return createCopyFile(fileName);
  }
  QImage probe;
  if (!grabProbe(probe)) {
    return false;  // no picture: nothing to fix a format from
  }
  const QByteArray format = bitmapInfoHeader(probe.width(), probe.height());
  const bool built = [&] {
    if (const QString error = s_.writer.open(fileName); !error.isEmpty()) {
      return buildFailed(error);
    }
    writerOpen_ = true;
    const VideoStreamInfo info{rate_, dibImageBytes(probe.width(), probe.height()), probe.width(),
                               probe.height()};
    if (const QString error = s_.writer.createStream(info); !error.isEmpty()) {
      return buildFailed(error);
    }
    if (!compression) {
      compression = chooseCompression(fileName);
      if (!compression) {
        return false;
      }
    }
    compression_ = *compression;
    if (compression->codec == VideoCodec::kCameraStream) {
      // Chosen in the dialog: the frame writer is not needed after all.
      static_cast<void>(s_.writer.close());
      writerOpen_ = false;
      return createCopyFile(fileName);
    }
    if (const QString error = s_.writer.setFormat(format, *compression); !error.isEmpty()) {
      return buildFailed(error);
    }
    return true;
  }();
  if (!built) {
    finishFile();  // releases what the build opened
    return false;
  }
  if (copying_) {
    return true;  // the camera's own stream was chosen in the dialog
  }
  streamReady_ = true;
  s_.recording.setFileOpen(true);
  s_.framesTimer.setEnabled(true);
  return true;
}

bool AviRecorder::watchCameraStream() {
  if (s_.streamCopy.watching()) {
    return true;
  }
  const NetworkCamera* camera = OpenNetworkCamera(s_.settings);
  if (!camera) {
    s_.ui.showFailure(FailureKind::kRecordingWrite,
                      kBuildFailed + QStringLiteral("\nOnly a network camera's own stream can be "
                                                    "stored as the camera sends it."));
    return false;
  }
  s_.streamCopy.watch(*camera, std::clamp(s_.settings.PreSeconds, 0, kMaxPreSeconds));
  capNoticeShown_ = false;
  return true;
}

void AviRecorder::stopWatchingCameraStream() { s_.streamCopy.stopWatching(); }

void AviRecorder::startCopying() {
  if (copying_) {
    s_.streamCopy.startWriting();
  }
}

void AviRecorder::stopCopying() {
  if (copying_) {
    s_.streamCopy.stopWriting();
  }
}

// The camera's packets go into the file on GStreamer's threads; the frame
// timer only shows how far the file has come, which a few times a second
// does as well as at the frame rate, for less.
bool AviRecorder::createCopyFile(const QString& fileName) {
  if (!watchCameraStream()) {
    return false;
  }
  if (const QString error = s_.streamCopy.openFile(fileName); !error.isEmpty()) {
    return buildFailed(error);
  }
  copying_ = true;
  streamReady_ = true;
  s_.recording.setFileOpen(true);
  s_.framesTimer.setIntervalMs(kCopyProgressMs);
  s_.framesTimer.setEnabled(true);
  if (s_.recording.manual()) {
    s_.streamCopy.startWriting();
  }
  return true;
}

AviRecorder::Tick AviRecorder::copyTick() {
  const CameraStreamRecorder::Progress progress = s_.streamCopy.progress();
  if (progress.keptCapped && !capNoticeShown_) {
    capNoticeShown_ = true;
    s_.view.showStatusText(
        QStringLiteral("The frames before motion fill their 64 MiB: recordings begin %1 s "
                       "before the motion.")
            .arg(progress.keptSeconds, 0, 'f', 1));
  }
  if (progress.streamChanged) {
    return Tick::kStreamChanged;
  }
  if (!progress.error.isEmpty()) {
    if (!writeFailureShown_) {
      writeFailureShown_ = true;
      s_.ui.showFailure(FailureKind::kRecordingWrite,
                        kWriteFailed + QLatin1Char('\n') + progress.error);
    }
    return Tick::kWriteFailed;
  }
  if (progress.packets == 0) {
    return Tick::kNothing;
  }
  writeFailureShown_ = false;
  s_.state.NextFramePosition = static_cast<std::uint32_t>(progress.packets) + 1;
  s_.view.showRecordedLength(recordedLengthText(static_cast<std::uint32_t>(progress.seconds)));
  if (s_.settings.ShowFrameCounter) {
    s_.view.showFrameCount(QString::number(s_.state.NextFramePosition));
  }
  return Tick::kWritten;
}

bool AviRecorder::stampsOverlay() const {
  return s_.recording.manual() ? s_.settings.UseManualVideoOverlay : s_.settings.UseVideoOverlay;
}

AviRecorder::Tick AviRecorder::writeNextFrame() {
  // Also keeps frames away from a file whose build is still running or
  // failed, whoever switched the timer on meanwhile.
  if (!s_.recording.fileOpen() || !streamReady_) {
    return Tick::kNothing;
  }
  if (copying_) {
    return copyTick();
  }
  if (!s_.source.grabFrame(frame_) || frame_.isNull()) {
    return Tick::kNothing;
  }
  const Tick tick = writeFrame(s_.clock.localNow());
  if (tick == Tick::kFormatError) {
    // Another camera with another frame size: its pictures cannot go into
    // this file.
    s_.framesTimer.setEnabled(false);
    finishFile();
  }
  return tick;
}

void AviRecorder::writeKeptFrames(const std::vector<KeptFrame>& frames) {
  if (!s_.recording.fileOpen() || !streamReady_) {
    return;
  }
  if (copying_) {
    s_.streamCopy.startWriting();
    return;
  }
  for (const KeptFrame& kept : frames) {
    // The burst goes in at once: an encoder in the background must take all
    // of it rather than drop what it cannot take at once.
    s_.writer.waitForRoom();
    // A frame from before the camera changed its size is simply left out.
    if (s_.source.decodeDelivered(*kept.frame, frame_) && !frame_.isNull() &&
        s_.writer.fitsFormat(frame_)) {
      writeFrame(kept.taken);
    }
  }
}

AviRecorder::Tick AviRecorder::writeFrame(const QDateTime& taken) {
  if (stampsOverlay()) {
    StampOverlay(frame_, s_.settings.VideoOverlayFormat, s_.settings, taken);
  }
  if (!s_.writer.fitsFormat(frame_)) {
    return Tick::kFormatError;
  }
  if (!s_.writer.writeFrame(s_.state.NextFramePosition, frame_).isEmpty()) {
    // A full disk fails every tick; once said is enough until a frame gets
    // through again, or the box would come back after every OK.
    if (!writeFailureShown_) {
      writeFailureShown_ = true;
      s_.ui.showFailure(FailureKind::kRecordingWrite, kWriteFailed);
    }
    return Tick::kWriteFailed;
  }
  writeFailureShown_ = false;
  ++s_.state.NextFramePosition;
  s_.view.showRecordedLength(recordedLengthText(s_.state.NextFramePosition / rate_));
  if (s_.settings.ShowFrameCounter) {
    s_.view.showFrameCount(QString::number(s_.state.NextFramePosition));
  }
  return Tick::kWritten;
}

void AviRecorder::suspendFile() {
  s_.framesTimer.setEnabled(false);
  s_.videoTimer.setEnabled(false);
  if (copying_) {
    s_.streamCopy.stopWriting();
  } else if (s_.recording.fileOpen()) {
    // As with finishFile, a failing disk was already reported by the writes.
    static_cast<void>(s_.writer.flush());
  }
}

void AviRecorder::finishFile() {
  s_.framesTimer.setEnabled(false);
  s_.videoTimer.setEnabled(false);
  if (writerOpen_) {
    // Whatever the close reports, the file stays readable up to its last
    // committed frames; a full disk was already reported by the writes.
    static_cast<void>(s_.writer.close());
    writerOpen_ = false;
  }
  if (copying_) {
    // What went in since the last tick counts too, so a file that did get
    // pictures is never taken for an empty one.
    const std::uint64_t packets = s_.streamCopy.progress().packets;
    s_.state.NextFramePosition = static_cast<std::uint32_t>(packets) + 1;
    static_cast<void>(s_.streamCopy.closeFile());
    copying_ = false;
  }
  streamReady_ = false;
  s_.recording.setFileOpen(false);
}

}  // namespace vigilor

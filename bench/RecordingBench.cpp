// One frame-timer tick of a recording at 640x480 (grab copy, then the AVI
// write, with the Motion-JPEG encode where chosen) against, in the same run,
// what it cannot avoid: the bare libjpeg-turbo encode of the frame, or a
// memcpy of the frame plus one write of its bytes. Files go to a
// memory-backed folder, so the figures are CPU, not disk.
//
// `recording_bench --dump-frame=FILE` writes the frame as raw BGR instead,
// for the ffmpeg comparison in ffmpeg_mjpeg_context.sh.

#include "AviRecorder.h"
#include "FakeUi.h"
#include "OpenDmlAviWriter.h"
#include "RecordingView.h"
#include "SystemClock.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <jpeglib.h>
#include <unistd.h>

namespace {

using namespace vigilor;

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kQuality = CompressionChoice::kDefaultQuality;
// Files are begun anew after this many frames, outside the timing, so the
// memory-backed folder stays small.
constexpr int kFramesPerFile = 150;

// Something like a camera picture: smooth shading with sensor noise.
QImage CameraLikeFrame() {
  QImage frame(kWidth, kHeight, QImage::Format_BGR888);
  std::uint32_t noise = 12345;
  for (int y = 0; y < kHeight; ++y) {
    uchar* row = frame.scanLine(y);
    for (int x = 0; x < kWidth; ++x) {
      noise = noise * 1664525U + 1013904223U;
      const int grain = static_cast<int>(noise >> 28) - 8;
      const double shade = 0.5 + 0.5 * std::sin(x * 0.01) * std::cos(y * 0.013);
      row[3 * x] = static_cast<uchar>(std::clamp(static_cast<int>(shade * 200) + grain, 0, 255));
      row[3 * x + 1] =
          static_cast<uchar>(std::clamp(static_cast<int>(x * 255 / kWidth) + grain, 0, 255));
      row[3 * x + 2] =
          static_cast<uchar>(std::clamp(static_cast<int>(y * 255 / kHeight) + grain, 0, 255));
    }
  }
  return frame;
}

// A camera whose grab copies the frame's bytes, as the real one does.
class CopyingCamera final : public VideoSource {
 public:
  explicit CopyingCamera(QImage frame) : frame_(std::move(frame)) {}
  QStringList deviceNames() const override { return {}; }
  QStringList refreshDevices() override { return {}; }
  QString open(int) override { return {}; }
  QString openInBackground(int) override { return {}; }
  void close() override {}
  bool isActive() const override { return true; }
  bool grabFrame(QImage& bitmap) override {
    if (bitmap.size() != frame_.size() || bitmap.format() != frame_.format()) {
      bitmap = QImage(frame_.size(), frame_.format());
    }
    std::memcpy(bitmap.bits(), frame_.constBits(), static_cast<std::size_t>(frame_.sizeInBytes()));
    return true;
  }
  std::shared_ptr<const DeliveredFrame> grabDelivered() override { return nullptr; }
  bool decodeDelivered(const DeliveredFrame&, QImage&) override { return false; }
  std::uint64_t frameCount() const override { return 1; }
  bool openDeviceListed() const override { return true; }
  QWidget* createPreview(QWidget*) override { return nullptr; }
  void setKeepAspect(bool) override {}

 private:
  QImage frame_;
};

class NoView final : public RecordingView {
 public:
  void showMotionVideoSwitch(bool) override {}
  QString manualVideoCaption() const override { return {}; }
  void setManualVideoCaption(const QString&) override {}
  void showRecordingLabel(bool) override {}
  void hideRecordingLabel() override {}
  void showPausePicture(bool) override {}
  void showRecordedLength(const QString& text) override { benchmark::DoNotOptimize(text.size()); }
  void showFrameCount(const QString& text) override { benchmark::DoNotOptimize(text.size()); }
  void showStatusText(const QString&) override {}
  void showVideoFile(const QString&) override {}
  QPoint windowTopLeft() const override { return {}; }
};

QString MemoryBackedFolder() {
  return QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
}

void BM_RecordFrame(benchmark::State& state, VideoCodec codec) {
  QTemporaryDir folder(MemoryBackedFolder() + QStringLiteral("/vigilor-bench-XXXXXX"));
  const QString path = folder.filePath(QStringLiteral("video.avi"));
  Settings settings;
  settings.VideoCompression = codec == VideoCodec::kMotionJpeg;
  RunState run;
  RecordingState recording(run);
  CopyingCamera camera(CameraLikeFrame());
  OpenDmlAviWriter writer;
  test::FakeUi ui;
  SystemClock clock;
  Timer framesTimer(clock, 67, false, nullptr);
  Timer videoTimer(clock, 1000, false, nullptr);
  NoView view;
  AviRecorder recorder(
      {settings, run, recording, camera, writer, ui, clock, framesTimer, videoTimer, view});
  auto start = [&] {
    ui.compressionAnswers = {CompressionChoice{codec, kQuality}};
    return recorder.createFile(path, 15);
  };
  if (!start()) {
    state.SkipWithError("the file could not be built");
    return;
  }
  int inFile = 0;
  for (auto _ : state) {
    if (recorder.writeNextFrame() != AviRecorder::Tick::kWritten) {
      state.SkipWithError("a frame was not written");
      break;
    }
    if (++inFile == kFramesPerFile) {
      state.PauseTiming();
      recorder.finishFile();
      start();
      inFile = 0;
      state.ResumeTiming();
    }
  }
  recorder.finishFile();
}

void BM_RecordUncompressed(benchmark::State& state) {
  BM_RecordFrame(state, VideoCodec::kUncompressed);
}
void BM_RecordMotionJpeg(benchmark::State& state) {
  BM_RecordFrame(state, VideoCodec::kMotionJpeg);
}

// The floor for uncompressed frames: copy the frame once, write its bytes.
void BM_MemcpyPlusWrite(benchmark::State& state) {
  QTemporaryDir folder(MemoryBackedFolder() + QStringLiteral("/vigilor-bench-XXXXXX"));
  const QByteArray path = QFile::encodeName(folder.filePath(QStringLiteral("raw")));
  const QImage frame = CameraLikeFrame();
  const auto bytes = static_cast<std::size_t>(frame.sizeInBytes());
  std::vector<unsigned char> copy(bytes);
  int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  int inFile = 0;
  for (auto _ : state) {
    std::memcpy(copy.data(), frame.constBits(), bytes);
    if (::write(fd, copy.data(), bytes) != static_cast<ssize_t>(bytes)) {
      state.SkipWithError("write failed");
      break;
    }
    if (++inFile == kFramesPerFile) {
      state.PauseTiming();
      ::close(fd);
      fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      inFile = 0;
      state.ResumeTiming();
    }
  }
  ::close(fd);
}

// The floor for Motion-JPEG: libjpeg-turbo encoding the frame into memory.
void BM_BareEncode(benchmark::State& state) {
  const QImage frame = CameraLikeFrame();
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr errors{};
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  std::vector<JSAMPROW> rows(kHeight);
  for (int y = 0; y < kHeight; ++y) {
    rows[static_cast<std::size_t>(y)] = const_cast<JSAMPROW>(frame.constScanLine(y));
  }
  for (auto _ : state) {
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = kWidth;
    cinfo.image_height = kHeight;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, kQuality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    jpeg_write_scanlines(&cinfo, rows.data(), kHeight);
    jpeg_finish_compress(&cinfo);
    benchmark::DoNotOptimize(size);
  }
  state.counters["bytes"] = static_cast<double>(size);
  jpeg_destroy_compress(&cinfo);
  std::free(buffer);
}

BENCHMARK(BM_RecordUncompressed)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyPlusWrite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecordMotionJpeg)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareEncode)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  const QByteArray dumpFlag("--dump-frame=");
  for (int i = 1; i < argc; ++i) {
    const QByteArray arg(argv[i]);
    if (arg.startsWith(dumpFlag)) {
      const QImage frame = CameraLikeFrame();
      QFile out(QString::fromLocal8Bit(arg.mid(dumpFlag.size())));
      if (!out.open(QIODevice::WriteOnly)) return 1;
      for (int y = 0; y < kHeight; ++y) {
        out.write(reinterpret_cast<const char*>(frame.constScanLine(y)), kWidth * 3);
      }
      return 0;
    }
  }
  // Timers need an application object; the offscreen platform needs no display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

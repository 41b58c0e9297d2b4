// One whole motion snapshot (grab copy, date/time stamp, JPEG encode, write
// and rename in a memory-backed folder) against the bare libjpeg-turbo
// encode of the same frame into memory. Everything around the encode should
// add little.

#include "LibJpegWriter.h"
#include "Settings.h"
#include "SnapshotCapture.h"
#include "SystemClock.h"
#include "VideoSource.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace {

using namespace vigilor;

// Something like a camera picture: smooth shading with sensor noise.
QImage CameraLikeFrame(int width, int height) {
  // Format_BGR888 stores three bytes per pixel in blue, green, red order, so below blue carries
  // the shading, green a left-to-right ramp and red a top-to-bottom ramp.
  QImage frame(width, height, QImage::Format_BGR888);
  // The fixed seed makes every frame identical across runs, so both benchmarks encode the same
  // content at each size.
  std::uint32_t noise = 12345;
  for (int y = 0; y < height; ++y) {
    uchar* row = frame.scanLine(y);
    for (int x = 0; x < width; ++x) {
      // Linear congruential step; the arithmetic wraps modulo 2^32 because the value is unsigned
      // 32-bit.
      noise = noise * 1664525U + 1013904223U;
      // The top four bits give 0..15, so grain runs from -8 to 7; for example, noise >> 28 == 3
      // gives -5.
      const int grain = static_cast<int>(noise >> 28) - 8;
      // shade stays within 0..1, so the blue channel lies in 0..200 before grain and clamping.
      const double shade = 0.5 + 0.5 * std::sin(x * 0.01) * std::cos(y * 0.013);
      row[3 * x] = static_cast<uchar>(std::clamp(static_cast<int>(shade * 200) + grain, 0, 255));
      row[3 * x + 1] =
          static_cast<uchar>(std::clamp(static_cast<int>(x * 255 / width) + grain, 0, 255));
      row[3 * x + 2] =
          static_cast<uchar>(std::clamp(static_cast<int>(y * 255 / height) + grain, 0, 255));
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
  void setNetworkCameras(const std::vector<NetworkCamera>&) override {}
  void tryNetworkCamera(const NetworkCamera&, std::function<void(const CameraTrial&)>) override {}
  CameraFailure open(int) override { return {}; }
  CameraFailure openInBackground(int) override { return {}; }
  void close() override {}
  bool isActive() const override { return true; }
  bool grabFrame(QImage& bitmap) override {
    // copy() forces a deep copy instead of sharing the stored image's data, so every iteration
    // pays for the copy of the pixels.
    bitmap = frame_.copy();
    return true;
  }
  std::shared_ptr<const DeliveredFrame> grabDelivered() override { return nullptr; }
  bool decodeDelivered(const DeliveredFrame&, QImage&) override { return false; }
  std::uint64_t frameCount() const override { return 1; }
  bool openDeviceListed() const override { return true; }
  QWidget* createPreview(QWidget*) override { return nullptr; }
  void setKeepAspect(bool) override {}
  void setPlaceholder(const QString&) override {}

 private:
  QImage frame_;
};

// A RAM-backed folder keeps disk speed out of the write-and-rename cost; systems without /dev/shm
// fall back to the temporary folder.
QString MemoryBackedFolder() {
  return QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
}

void BM_MotionSnapshot(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  QTemporaryDir folder(MemoryBackedFolder() + QStringLiteral("/vigilor-bench-XXXXXX"));
  Settings settings;
  settings.SnapFile = folder.filePath(QStringLiteral("snapshot.jpg"));
  // The overlay makes every snapshot draw its date/time stamp, which is why main creates a
  // QGuiApplication.
  settings.UseSnapOverlay = true;
  CopyingCamera camera(CameraLikeFrame(width, height));
  LibJpegWriter writer;
  SystemClock clock;
  SnapshotCapture capture(settings, camera, writer, clock);
  for (auto _ : state) {
    const SnapshotResult result = capture.takeMotionSnapshot();
    // Any outcome other than kSaved stops the benchmark, reporting the capture's error text.
    if (result.outcome != SnapshotResult::Outcome::kSaved) {
      state.SkipWithError(result.error.toUtf8().constData());
      break;
    }
  }
}

void BM_BareEncode(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  const QImage frame = CameraLikeFrame(width, height);
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr errors{};
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // The row pointers go straight into the frame's scanlines and are built once, outside the timed
  // loop; libjpeg only reads them during compression, so the const_cast does not lead to writes.
  std::vector<JSAMPROW> rows(static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    rows[static_cast<std::size_t>(y)] = const_cast<JSAMPROW>(frame.constScanLine(y));
  }
  for (auto _ : state) {
    // buffer and size carry over from the previous iteration; the buffer is released once, after
    // the loop.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    // JCS_EXT_BGR lets libjpeg-turbo read the BGR888 bytes directly, with no conversion pass.
    cinfo.in_color_space = JCS_EXT_BGR;
    // The defaults depend on in_color_space, so they are set after it, and every iteration pays
    // for the full parameter setup.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    jpeg_write_scanlines(&cinfo, rows.data(), static_cast<JDIMENSION>(height));
    jpeg_finish_compress(&cinfo);
    benchmark::DoNotOptimize(size);
  }
  // size still holds the compressed length of the last frame, reported as a counter for
  // comparison.
  state.counters["bytes"] = static_cast<double>(size);
  jpeg_destroy_compress(&cinfo);
  std::free(buffer);
}

void FrameSizes(benchmark::internal::Benchmark* b) {
  // Each pair reaches the benchmarks as range(0) = width and range(1) = height.
  b->Args({320, 240})->Args({640, 480})->Args({1280, 720})->Args({1920, 1080});
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_MotionSnapshot)->Apply(FrameSizes);
BENCHMARK(BM_BareEncode)->Apply(FrameSizes);

}  // namespace

// The overlay draws text, which needs a GUI application; the offscreen
// platform needs no display.
int main(int argc, char** argv) {
  // The platform is forced only when it is unset, so a caller can still choose another one.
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

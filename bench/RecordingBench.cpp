// One frame-timer tick of a recording at 640x480 (grab copy, then the AVI
// write, with the Motion-JPEG encode where chosen) against, in the same run,
// what it cannot avoid: the bare libjpeg-turbo encode of the frame, or a
// memcpy of the frame plus one write of its bytes. Files go to a
// memory-backed folder, so the figures are CPU, not disk.
//
// H.264 is encoded on GStreamer's threads, so a tick says little: its
// benchmark records the moving test picture at the frame rate, as the frame
// timer does, and gives the whole process's CPU time per frame written.
// h264_context.sh sets the bare GStreamer pipeline and ffmpeg beside it.
//
// Instead of benchmarking, `recording_bench` can also write test material:
//   --dump-frame=FILE    the still frame as raw BGR (ffmpeg_mjpeg_context.sh)
//   --dump-moving=FILE   the moving picture at 640x480 as raw BGR
//   --record-moving=FILE --seconds=N   N seconds of the moving picture at
//       640x480, 15 frames/s, quality 75: H.264 in MP4 for a .mp4 name,
//       Motion-JPEG in AVI otherwise; prints its size

#include "AviRecorder.h"
#include "FakeUi.h"
#include "GstCameraStreamRecorder.h"
#include "GstMp4Writer.h"
#include "OpenDmlAviWriter.h"
#include "RecordingView.h"
#include "SystemClock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <gst/app/gstappsink.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>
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
// The moving picture repeats after this many frames: a whole number of the
// H.264 key-frame intervals at 15 and 30 frames/s.
constexpr int kMovingFrames = 120;
// H.264 recordings in the benchmark: 20 s at 15 frames/s.
constexpr int kH264Frames = 300;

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

// The tests' moving test picture, a ball going round over black, drawn by
// GStreamer's test source straight in the recording's size and layout.
std::vector<QImage> MovingPicture(int width, int height) {
  gst_init(nullptr, nullptr);
  const QByteArray description =
      QStringLiteral(
          "videotestsrc pattern=ball num-buffers=%1 "
          "! video/x-raw,format=BGR,width=%2,height=%3 ! appsink name=sink sync=false")
          .arg(kMovingFrames)
          .arg(width)
          .arg(height)
          .toUtf8();
  GstElement* graph = gst_parse_launch(description.constData(), nullptr);
  if (!graph) {
    return {};
  }
  GstElement* sink = gst_bin_get_by_name(GST_BIN(graph), "sink");
  gst_element_set_state(graph, GST_STATE_PLAYING);
  std::vector<QImage> frames;
  // GStreamer pads BGR rows to 4 bytes, as QImage does.
  while (GstSample* sample = gst_app_sink_pull_sample(GST_APP_SINK(sink))) {
    GstMapInfo map;
    if (gst_buffer_map(gst_sample_get_buffer(sample), &map, GST_MAP_READ)) {
      QImage frame(width, height, QImage::Format_BGR888);
      std::memcpy(frame.bits(), map.data,
                  std::min(map.size, static_cast<gsize>(frame.sizeInBytes())));
      gst_buffer_unmap(gst_sample_get_buffer(sample), &map);
      frames.push_back(frame);
    }
    gst_sample_unref(sample);
  }
  gst_element_set_state(graph, GST_STATE_NULL);
  gst_object_unref(sink);
  gst_object_unref(graph);
  return frames;
}

// A camera whose grab copies the frame's bytes, as the real one does; with
// several frames it shows them in turn, over and over.
class CopyingCamera final : public VideoSource {
 public:
  explicit CopyingCamera(std::vector<QImage> frames) : frames_(std::move(frames)) {}
  QStringList deviceNames() const override { return {}; }
  QStringList refreshDevices() override { return {}; }
  void setNetworkCameras(const std::vector<NetworkCamera>&) override {}
  void tryNetworkCamera(const NetworkCamera&, std::function<void(const CameraTrial&)>) override {}
  CameraFailure open(int) override { return {}; }
  CameraFailure openInBackground(int) override { return {}; }
  void close() override {}
  bool isActive() const override { return true; }
  bool grabFrame(QImage& bitmap) override {
    const QImage& frame = frames_[next_++ % frames_.size()];
    if (bitmap.size() != frame.size() || bitmap.format() != frame.format()) {
      bitmap = QImage(frame.size(), frame.format());
    }
    std::memcpy(bitmap.bits(), frame.constBits(), static_cast<std::size_t>(frame.sizeInBytes()));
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
  std::vector<QImage> frames_;
  std::size_t next_ = 0;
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
  void showAskCodec(bool) override {}
  QPoint windowTopLeft() const override { return {}; }
};

QString MemoryBackedFolder() {
  return QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
}

// The recorder with everything around it, as the program builds it.
struct RecordingRig {
  RecordingRig(std::vector<QImage> frames, VideoWriter& writer)
      : camera(std::move(frames)),
        recorder({settings, run, recording, camera, writer, streamCopy, ui, clock, framesTimer,
                  videoTimer, view}) {}

  bool start(const QString& path, std::uint32_t fps, VideoCodec codec) {
    return recorder.createFile(path, fps, CompressionChoice{codec, kQuality});
  }

  Settings settings;
  RunState run;
  RecordingState recording{run};
  CopyingCamera camera;
  GstCameraStreamRecorder streamCopy;  // never watching: frames are recorded here
  test::FakeUi ui;
  SystemClock clock;
  Timer framesTimer{clock, 67, false, nullptr};
  Timer videoTimer{clock, 1000, false, nullptr};
  NoView view;
  AviRecorder recorder;
};

void BM_RecordFrame(benchmark::State& state, VideoCodec codec) {
  QTemporaryDir folder(MemoryBackedFolder() + QStringLiteral("/vigilor-bench-XXXXXX"));
  const QString path = folder.filePath(QStringLiteral("video.avi"));
  OpenDmlAviWriter writer;
  RecordingRig rig({CameraLikeFrame()}, writer);
  if (!rig.start(path, 15, codec)) {
    state.SkipWithError("the file could not be built");
    return;
  }
  int inFile = 0;
  for (auto _ : state) {
    if (rig.recorder.writeNextFrame() != AviRecorder::Tick::kWritten) {
      state.SkipWithError("a frame was not written");
      break;
    }
    if (++inFile == kFramesPerFile) {
      state.PauseTiming();
      rig.recorder.finishFile();
      rig.start(path, 15, codec);
      inFile = 0;
      state.ResumeTiming();
    }
  }
  rig.recorder.finishFile();
}

double CpuSeconds(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

struct MovingRecording {
  bool ok = false;
  double cpuSeconds = 0;   // the whole process, from building the file to finishing it
  double tickSeconds = 0;  // the frame ticks' own, on the calling thread
  std::uint64_t dropped = 0;
  qint64 bytes = 0;
};

// Records `frames` frames of `picture` into `path`, H.264 in MP4 for a .mp4
// name and Motion-JPEG in AVI otherwise. Ticks come `speed` times as fast as
// the frame rate, or back to back for a speed of 0 (the AVI writer encodes
// in the tick, so it cannot fall behind).
MovingRecording RecordMovingPicture(const QString& path, std::vector<QImage> picture,
                                    std::uint32_t fps, int frames, int speed) {
  const bool mp4 = IsMp4VideoFile(path);
  GstMp4Writer mp4Writer;
  OpenDmlAviWriter aviWriter;
  RecordingRig rig(std::move(picture), mp4 ? static_cast<VideoWriter&>(mp4Writer) : aviWriter);
  MovingRecording result;
  const double cpuBefore = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
  if (!rig.start(path, fps, mp4 ? VideoCodec::kH264 : VideoCodec::kMotionJpeg)) {
    return result;
  }
  const auto period =
      std::chrono::nanoseconds(std::chrono::seconds(1)) / (fps * std::max(speed, 1));
  const auto begin = std::chrono::steady_clock::now();
  result.ok = true;
  for (int n = 0; n < frames && result.ok; ++n) {
    if (speed > 0) {
      std::this_thread::sleep_until(begin + n * period);
    }
    const double tickBefore = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    result.ok = rig.recorder.writeNextFrame() == AviRecorder::Tick::kWritten;
    result.tickSeconds += CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - tickBefore;
  }
  result.dropped = mp4Writer.droppedFrames();
  rig.recorder.finishFile();
  result.cpuSeconds = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpuBefore;
  result.bytes = QFileInfo(path).size();
  return result;
}

// Arguments: width, height, frames per second. A file of one frame is
// recorded beside each long one, so the cost of building and finishing a
// file is counted apart from the frames, as the bare pipeline's start-up is.
void BM_RecordH264(benchmark::State& state) {
  const auto width = static_cast<int>(state.range(0));
  const auto height = static_cast<int>(state.range(1));
  const auto fps = static_cast<std::uint32_t>(state.range(2));
  QTemporaryDir folder(MemoryBackedFolder() + QStringLiteral("/vigilor-bench-XXXXXX"));
  const QString path = folder.filePath(QStringLiteral("video.mp4"));
  const std::vector<QImage> picture = MovingPicture(width, height);
  if (picture.size() != kMovingFrames) {
    state.SkipWithError("the moving picture could not be made");
    return;
  }
  // The first file loads GStreamer's plugins, which the program does once.
  RecordMovingPicture(path, picture, fps, 1, 1);
  double fileSeconds = 0;
  MovingRecording sum;
  for (auto _ : state) {
    const MovingRecording file = RecordMovingPicture(path, picture, fps, 1, 1);
    const MovingRecording frames = RecordMovingPicture(path, picture, fps, kH264Frames, 1);
    if (!file.ok || !frames.ok) {
      state.SkipWithError("a frame was not written");
      break;
    }
    fileSeconds += file.cpuSeconds;
    sum.cpuSeconds += frames.cpuSeconds;
    sum.tickSeconds += frames.tickSeconds;
    sum.dropped += frames.dropped;
    sum.bytes += frames.bytes;
  }
  const auto iterations = static_cast<double>(state.iterations());
  const double perFrame = (sum.cpuSeconds - fileSeconds) / iterations / (kH264Frames - 1);
  state.counters["cpu_us_per_frame"] = perFrame * 1e6;
  state.counters["file_ms"] = (fileSeconds / iterations - perFrame) * 1e3;
  // Of the frame's CPU, what the tick takes: the grab's copy and the handover.
  state.counters["tick_us"] = sum.tickSeconds / iterations / kH264Frames * 1e6;
  // The share of one core the frames take at the frame rate.
  state.counters["cores"] = perFrame * fps;
  state.counters["dropped"] = static_cast<double>(sum.dropped);
  state.counters["bytes_per_frame"] = static_cast<double>(sum.bytes) / iterations / kH264Frames;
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
BENCHMARK(BM_RecordH264)
    ->Args({640, 480, 15})
    ->Args({1920, 1080, 30})
    ->Iterations(1)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Raw BGR rows, unpadded, one frame after the other.
bool DumpFrames(const QString& path, const std::vector<QImage>& frames) {
  QFile out(path);
  if (!out.open(QIODevice::WriteOnly)) {
    return false;
  }
  for (const QImage& frame : frames) {
    for (int y = 0; y < frame.height(); ++y) {
      out.write(reinterpret_cast<const char*>(frame.constScanLine(y)), qint64{frame.width()} * 3);
    }
  }
  return true;
}

// Writes the file the way the program records it, as fast as it can without
// dropping a frame, and prints what it cost.
int RecordMovingFile(const QString& path, int seconds) {
  constexpr std::uint32_t kFps = 15;
  // Eight times the frame rate keeps the H.264 encoder well fed, and the
  // queue in front of it far from full even while another build runs.
  const int speed = IsMp4VideoFile(path) ? 8 : 0;
  const int frames = seconds * static_cast<int>(kFps);
  const std::vector<QImage> picture = MovingPicture(kWidth, kHeight);
  RecordMovingPicture(path, picture, kFps, 1, 1);  // the first file loads the plugins
  const MovingRecording recorded = RecordMovingPicture(path, picture, kFps, frames, speed);
  std::printf(
      "%s: %d frames, %lld bytes, %llu dropped, %.0f us CPU per frame\n",
      qUtf8Printable(QFileInfo(path).fileName()), frames, static_cast<long long>(recorded.bytes),
      static_cast<unsigned long long>(recorded.dropped), recorded.cpuSeconds * 1e6 / frames);
  return recorded.ok && recorded.dropped == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // Timers need an application object; the offscreen platform needs no display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QGuiApplication app(argc, argv);
  QString recordPath;
  int seconds = 60;
  for (int i = 1; i < argc; ++i) {
    const QString arg = QString::fromLocal8Bit(argv[i]);
    const QString value = arg.section(QLatin1Char('='), 1);
    if (arg.startsWith(QStringLiteral("--dump-frame="))) {
      return DumpFrames(value, {CameraLikeFrame()}) ? 0 : 1;
    }
    if (arg.startsWith(QStringLiteral("--dump-moving="))) {
      return DumpFrames(value, MovingPicture(kWidth, kHeight)) ? 0 : 1;
    }
    if (arg.startsWith(QStringLiteral("--record-moving="))) {
      recordPath = value;
    } else if (arg.startsWith(QStringLiteral("--seconds="))) {
      seconds = value.toInt();
    }
  }
  if (!recordPath.isEmpty()) {
    return RecordMovingFile(recordPath, seconds);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// What watching a camera costs: the whole program (main window, preview,
// motion ticks) against the bare capture pipeline, both fed the same live
// 640x480 YUY2 test source at 30 frames/s for the same number of frames;
// and motion video armed on a still picture, without and with the frames
// kept from before the motion.
// Each run happens in a child process so CPU time and peak memory are its own.

#include "FakeUi.h"
#include "MainWindow.h"
#include "MemorySecretStore.h"
#include "PlatformServices.h"
#include "RecordingShell.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <gst/gst.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kFrames = 150;  // five seconds of video
constexpr int kFps = 30;
const char kCaps[] = "video/x-raw,format=YUY2,width=640,height=480,framerate=30/1";

struct Usage {
  double cpuSeconds = 0;
  double peakRssMiB = 0;
};

template <typename Work>
Usage runInChild(Work work) {
  const pid_t child = fork();
  if (child == 0) {
    std::_Exit(work());
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "benchmark child failed\n");
    std::exit(1);
  }
  const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return {seconds(usage.ru_utime) + seconds(usage.ru_stime), usage.ru_maxrss / 1024.0};
}

double processCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The CPU time a child spends once it runs steadily (an armed one: after its
// kept frames have filled up), which is what a long watch costs; shared, as
// the child's memory is not.
double* steadyCpuSeconds = static_cast<double*>(
    mmap(nullptr, sizeof(double), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));

int runBarePipeline() {
  gst_init(nullptr, nullptr);
  char description[512];
  std::snprintf(description, sizeof description,
                "videotestsrc is-live=true pattern=ball num-buffers=%d ! %s ! videoconvert ! "
                "video/x-raw,format=BGR ! fakesink sync=false",
                kFrames, kCaps);
  GstElement* pipeline = gst_parse_launch(description, nullptr);
  if (!pipeline) {
    return 1;
  }
  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  const double cpuBefore = processCpuSeconds();
  GstBus* bus = gst_element_get_bus(pipeline);
  GstMessage* message = gst_bus_timed_pop_filtered(
      bus, GST_CLOCK_TIME_NONE, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
  *steadyCpuSeconds = processCpuSeconds() - cpuBefore;
  const bool ok = message && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS;
  if (message) {
    gst_message_unref(message);
  }
  gst_object_unref(bus);
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(pipeline);
  return ok ? 0 : 1;
}

// How the whole program runs: motion video armed or not, and how many
// seconds of frames it keeps from before the motion while it waits.
struct Watch {
  const char* pattern = "ball";  // "smpte75" is a still picture: nothing to record
  bool motionVideo = false;
  int preSeconds = 0;
};

constexpr int kFillMs = 6000;  // five seconds of kept frames, and a second more

int runWholeProgram(const Watch& watch) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int argc = 1;
  char name[] = "watch_bench";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  QTemporaryDir dir;

  vigilor::test::FakeUi ui;
  vigilor::test::MemorySecretStore secrets;
  vigilor::test::RecordingShell shell;
  // A device description must end in an element, not in bare caps.
  const QString source =
      QStringLiteral("videotestsrc is-live=true pattern=%1 ! capsfilter caps=\"%2\"")
          .arg(QLatin1String(watch.pattern), QLatin1String(kCaps));
  // The sound is silent: the alarm is not armed.
  vigilor::PlatformServices platform(vigilor::PlatformChoices{
      &ui, nullptr, &secrets, &shell, {{QStringLiteral("bench camera"), source, nullptr}}, {}, {}});
  vigilor::GstVideoSource& video = platform.video();
  vigilor::MainWindow form(platform.mainWindowServices(dir.filePath(QStringLiteral("vigilor"))));
  form.show();
  form.setSourceItem(static_cast<int>(video.deviceNames().size()) - 1);
  form.openSelectedSource();
  if (!video.isActive()) {
    std::fprintf(stderr, "the bench camera did not open: %s\n",
                 qPrintable(ui.texts().join(QLatin1Char(' '))));
    return 1;
  }
  if (watch.motionVideo) {
    form.settings().VideoFile = dir.filePath(QStringLiteral("watch.avi"));
    form.settings().ClipPerEvent = true;
    form.settings().PreSeconds = watch.preSeconds;
    form.toggleMotionVideo();
  }
  QEventLoop loop;
  if (watch.motionVideo) {
    QTimer::singleShot(kFillMs, &loop, &QEventLoop::quit);
    loop.exec();
  }
  const double cpuBefore = processCpuSeconds();
  QTimer::singleShot(kFrames * 1000 / kFps, &loop, &QEventLoop::quit);
  loop.exec();
  *steadyCpuSeconds = processCpuSeconds() - cpuBefore;
  if (!ui.messages.isEmpty()) {
    std::fprintf(stderr, "unexpected message: %s\n", qPrintable(ui.texts().join(QLatin1Char(' '))));
    return 1;
  }
  return 0;
}

Usage bare;
double bareSteady = 0;  // its CPU while the frames flow, start-up left out

void BM_BarePipeline(benchmark::State& state) {
  for (auto _ : state) {
    bare = runInChild(runBarePipeline);
  }
  bareSteady = *steadyCpuSeconds;
  state.counters["cpu_s"] = bare.cpuSeconds;
  state.counters["steady_cpu_s"] = bareSteady;
  state.counters["peak_rss_MiB"] = bare.peakRssMiB;
}

void BM_WholeProgram(benchmark::State& state) {
  Usage program;
  for (auto _ : state) {
    program = runInChild([] { return runWholeProgram({}); });
  }
  state.counters["cpu_s"] = program.cpuSeconds;
  state.counters["peak_rss_MiB"] = program.peakRssMiB;
  state.counters["cpu_ratio_to_bare"] =
      bare.cpuSeconds > 0 ? program.cpuSeconds / bare.cpuSeconds : 0;
  // What a watch that runs all day costs: the five seconds of frames only,
  // without either side's start-up (the window, GStreamer's registry).
  state.counters["steady_cpu_s"] = *steadyCpuSeconds;
  state.counters["steady_cpu_ratio_to_bare"] = bareSteady > 0 ? *steadyCpuSeconds / bareSteady : 0;
}

// Motion video armed on a still picture: the frame tick without and with
// five seconds of frames kept from before the motion.

// Figures of the five seconds after the first six, once the kept frames
// are full and each new one takes the place of the oldest.
double armedSteady = 0;

void BM_ArmedOnStillPicture(benchmark::State& state) {
  Usage armed;
  for (auto _ : state) {
    armed = runInChild([] { return runWholeProgram({"smpte75", true, 0}); });
  }
  armedSteady = *steadyCpuSeconds;
  state.counters["steady_cpu_s"] = armedSteady;
  state.counters["peak_rss_MiB"] = armed.peakRssMiB;
}

void BM_ArmedKeepingFiveSeconds(benchmark::State& state) {
  Usage keeping;
  for (auto _ : state) {
    keeping = runInChild([] { return runWholeProgram({"smpte75", true, 5}); });
  }
  state.counters["steady_cpu_s"] = *steadyCpuSeconds;
  state.counters["peak_rss_MiB"] = keeping.peakRssMiB;
  state.counters["steady_cpu_ratio_to_armed"] =
      armedSteady > 0 ? *steadyCpuSeconds / armedSteady : 0;
}

}  // namespace

BENCHMARK(BM_BarePipeline)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_WholeProgram)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_ArmedOnStillPicture)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_ArmedKeepingFiveSeconds)->Iterations(1)->Unit(benchmark::kSecond);

BENCHMARK_MAIN();

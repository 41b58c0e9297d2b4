// What publishing to an MQTT broker adds to a motion tick: the main window's
// tick on the fed test camera, with motion at every tick and a snapshot
// taken for each (no delay, no hold), with MQTT off, publishing to a broker
// on 127.0.0.1, and on while the broker is away. Feeding the frame and
// waiting for the graph to deliver it are outside the timing. The snapshots
// go to a memory-backed folder: on a disk, creating files right after
// thousands were deleted gets slower, which would favour whichever runs
// first.

#include "FakeUi.h"
#include "MainWindow.h"
#include "ManualClock.h"
#include "MemorySecretStore.h"
#include "PlatformServices.h"
#include "RecordingShell.h"
#include "TestVideoDevices.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

enum class Broker { kNone = 0, kRunning, kAway };

int freePort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  return probe.serverPort();
}

// The Debian broker with nothing kept on disk; gone with the process.
class BenchBroker {
 public:
  explicit BenchBroker(int port) {
    const QString config = dir_.filePath(QStringLiteral("mosquitto.conf"));
    QFile file(config);
    file.open(QIODevice::WriteOnly);
    file.write(QStringLiteral("listener %1 127.0.0.1\nallow_anonymous true\npersistence false\n")
                   .arg(port)
                   .toUtf8());
    file.close();
    process_.start(QStringLiteral("/usr/sbin/mosquitto"), {QStringLiteral("-c"), config});
    QTcpSocket probe;
    for (int attempt = 0; attempt < 100; ++attempt) {
      probe.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
      if (probe.waitForConnected(100)) {
        return;
      }
      QThread::msleep(50);
    }
    std::fprintf(stderr, "the broker did not start\n");
  }
  ~BenchBroker() {
    process_.terminate();
    process_.waitForFinished();
  }

 private:
  QTemporaryDir dir_;
  QProcess process_;
};

QImage plain(int red) {
  QImage frame(320, 240, QImage::Format_BGR888);
  frame.fill(QColor(red, 40, 200));
  return frame;
}

void BM_MotionTick(benchmark::State& state) {
  const auto broker = static_cast<Broker>(state.range(0));
  const QString memory = QStringLiteral("/dev/shm");
  QTemporaryDir dir((QDir(memory).exists() ? memory : QDir::tempPath()) +
                    QStringLiteral("/mqtt-tick-XXXXXX"));
  vigilor::test::FakeUi ui;
  vigilor::test::ManualClock clock;
  vigilor::test::MemorySecretStore secrets;
  vigilor::test::RecordingShell shell;
  vigilor::test::TestVideoDevices devices;
  const int port = freePort();
  std::unique_ptr<BenchBroker> running;
  if (broker == Broker::kRunning) {
    running = std::make_unique<BenchBroker>(port);
  }
  QFile ini(dir.filePath(QStringLiteral("vigilor.ini")));
  ini.open(QIODevice::WriteOnly);
  ini.write(QStringLiteral("[Vigilor]\nSnapFile=%1\n[Motion]\nBeforeSnapDelayTime=0\nAfterSnap=0\n"
                           "IncSnap=1\n[MQTT]\nEnabled=%2\nServer=127.0.0.1:%3\n")
                .arg(dir.filePath(QStringLiteral("door.jpg")))
                .arg(broker == Broker::kNone ? 0 : 1)
                .arg(port)
                .toUtf8());
  ini.close();

  vigilor::PlatformServices platform(
      vigilor::PlatformChoices{&ui, &clock, &secrets, &shell, devices.devices(), {}, {}});
  vigilor::MainWindow form(platform.mainWindowServices(dir.filePath(QStringLiteral("vigilor"))));
  form.show();
  form.setSourceItem(static_cast<int>(
      platform.video().deviceNames().indexOf(vigilor::test::TestVideoDevices::fedName())));
  form.openSelectedSource();
  form.toggleMotionSnapshots();
  // A second for the connection and the retained state to go out (or for
  // the first attempt to fail).
  QElapsedTimer settling;
  settling.start();
  while (settling.elapsed() < 1000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }

  int red = 10;
  std::int64_t snapshots = 0;
  for (auto _ : state) {
    state.PauseTiming();
    red = red == 10 ? 200 : 10;
    const QImage frame = plain(red);
    devices.feed->push(frame);
    QImage grabbed;
    while (!form.grabFrame(grabbed) || grabbed.pixelColor(0, 0) != frame.pixelColor(0, 0)) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    const std::int32_t before = form.settings().SnapNumber;
    state.ResumeTiming();
    form.onMotionTick();
    state.PauseTiming();
    snapshots += form.settings().SnapNumber - before;
    QCoreApplication::processEvents();  // the broker's answers, as the event loop would
    state.ResumeTiming();
  }
  state.counters["snapshots_per_tick"] =
      static_cast<double>(snapshots) / static_cast<double>(state.iterations());
  if (!ui.messages.isEmpty()) {
    state.SkipWithError(qPrintable(ui.texts().join(QLatin1Char(' '))));
  }
}

}  // namespace

BENCHMARK(BM_MotionTick)
    ->ArgName("mqtt")
    ->Arg(static_cast<int>(Broker::kNone))
    ->Arg(static_cast<int>(Broker::kRunning))
    ->Arg(static_cast<int>(Broker::kAway))
    ->Iterations(300)
    ->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

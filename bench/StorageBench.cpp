// The storage check with 100,000 files in the snapshot folder, half of them
// ours: what the UI thread pays to ask for a check (the motion tick's side),
// idle and while the worker is still busy with the last one, beside what the
// check itself takes on its worker thread.

#include "StatvfsDiskSpace.h"
#include "StorageGuard.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <memory>

namespace vigilor {
namespace {

constexpr int kFiles = 100'000;

class NoView : public StorageGuardView {
 public:
  void showStorageShortfall(const QString&) override {}
  void storageMeasured() override {}
};

// One folder for every benchmark: making it takes a few seconds.
struct Folder {
  Folder() {
    const QByteArray base = QFile::encodeName(dir.path());
    for (int n = 0; n < kFiles; ++n) {
      const QByteArray name =
          n % 2 == 0 ? "door" + QByteArray::number(n) + ".jpg" : "other " + QByteArray::number(n);
      const int fd = ::open((base + '/' + name).constData(), O_CREAT | O_WRONLY, 0600);
      if (fd >= 0) {
        ::close(fd);
      }
    }
    // Every limit holds, so the check goes through the whole folder each
    // time and deletes nothing.
    settings.SnapFile = dir.filePath(QStringLiteral("door.jpg"));
    settings.VideoFile = dir.filePath(QStringLiteral("door.avi"));
    settings.StorageGuard = true;
    settings.KeepFreeMB = 0;
  }
  QTemporaryDir dir;
  Settings settings;
};

Folder& folder() {
  static Folder shared;
  return shared;
}

struct Guard {
  StatvfsDiskSpace space;
  NoView view;
  QTemporaryDir logDir;
  StorageGuard guard{space, logDir.filePath(QStringLiteral("vigilor-storage.log")), view};

  void kick() { guard.check(folder().settings, QDateTime::currentDateTime(), {}); }
  void settle() {
    guard.waitUntilIdle();
    QCoreApplication::processEvents();
  }
};

// The UI thread's part with the worker idle.
void BM_AskForCheck(benchmark::State& state) {
  Guard g;
  for (auto _ : state) {
    g.kick();
    state.PauseTiming();
    g.settle();
    state.ResumeTiming();
  }
}

// The UI thread's part while the worker is still listing the folder: it
// must not wait for it.
void BM_AskForCheckWhileBusy(benchmark::State& state) {
  Guard g;
  for (auto _ : state) {
    state.PauseTiming();
    g.kick();
    state.ResumeTiming();
    g.kick();
    state.PauseTiming();
    g.settle();
    state.ResumeTiming();
  }
}

// A whole check on the worker: listing 100,000 names, looking at our
// 50,000 files and planning.
void BM_WholeCheckOnWorker(benchmark::State& state) {
  Guard g;
  for (auto _ : state) {
    g.kick();
    g.settle();
  }
}

// Fixed counts: every iteration waits, untimed, for a whole check.
BENCHMARK(BM_AskForCheck)->Unit(benchmark::kMicrosecond)->Iterations(50);
BENCHMARK(BM_AskForCheckWhileBusy)->Unit(benchmark::kMicrosecond)->Iterations(50);
BENCHMARK(BM_WholeCheckOnWorker)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace
}  // namespace vigilor

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);  // the check's results come back as queued calls
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  vigilor::folder();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

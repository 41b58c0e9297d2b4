// The preview scaler against the same rule written out pixel by pixel, for
// the two sizes a camera commonly gives. The ratio of the two is the gain of
// the column table and the row pointers taken once per row.

#include "BilinearResize.h"
#include "ReferenceResize.h"

#include <QImage>

#include <benchmark/benchmark.h>

#include <random>

namespace {

QImage NoisyFrame(int width, int height) {
  QImage frame(width, height, QImage::Format_BGR888);
  std::mt19937 random(7);
  for (int y = 0; y < height; ++y) {
    for (int i = 0; i < width * 3; ++i) {
      frame.scanLine(y)[i] = static_cast<uchar>(random());
    }
  }
  return frame;
}

void BM_ResizeBilinear(benchmark::State& state) {
  const QImage source =
      NoisyFrame(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) {
    QImage bitmap = source;  // shares the data; the scaler reads it as its copy
    vigilor::ResizeBilinear(bitmap, 320, 240);
    benchmark::DoNotOptimize(bitmap.constBits());
  }
}

void BM_ReferenceResize(benchmark::State& state) {
  const QImage source =
      NoisyFrame(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) {
    QImage bitmap = vigilor::test::ReferenceResize(source, 320, 240);
    benchmark::DoNotOptimize(bitmap.constBits());
  }
}

}  // namespace

BENCHMARK(BM_ResizeBilinear)->Args({640, 480})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReferenceResize)->Args({640, 480})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();

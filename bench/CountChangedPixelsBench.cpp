// The motion comparison against plain passes over the same bytes: one byte
// per pixel of both frames summed, and every byte of both frames. The
// comparison should cost little more than reading its input.

#include "MotionComparison.h"
#include "Settings.h"

#include <QImage>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>

namespace {

using vigilor::CountChangedPixels;
using vigilor::Settings;

// Camera-like noise: every byte random, so the changed count varies from
// pixel to pixel and no branch predictor gets it for free.
QImage NoisyFrame(int width, int height, std::uint32_t seed) {
  QImage frame(width, height, QImage::Format_BGR888);
  std::mt19937 random(seed);
  for (int y = 0; y < height; ++y) {
    uchar* row = frame.scanLine(y);
    for (int i = 0; i < width * 3; ++i) {
      row[i] = static_cast<uchar>(random());
    }
  }
  return frame;
}

void BM_CountChangedPixels(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  QImage reference = NoisyFrame(width, height, 1);
  QImage current = NoisyFrame(width, height, 2);
  Settings settings;
  settings.AreaX2 = width;
  settings.AreaY2 = height;
  std::int32_t total = 0;
  std::int32_t unchanged = 0;
  std::int32_t changed = 0;
  for (auto _ : state) {
    CountChangedPixels(reference, current, settings, total, unchanged, changed);
    benchmark::DoNotOptimize(changed);
  }
  state.SetItemsProcessed(state.iterations() * width * height);
}

void BM_PlainRead(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  const QImage reference = NoisyFrame(width, height, 1);
  const QImage current = NoisyFrame(width, height, 2);
  for (auto _ : state) {
    std::uint32_t sum = 0;
    for (int y = 0; y < height; ++y) {
      const uchar* a = reference.constScanLine(y) + 2;
      const uchar* b = current.constScanLine(y) + 2;
      for (int i = 0; i < width * 3; i += 3) {
        sum += a[i] + b[i];
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * width * height);
}

// A stricter bound: every byte of both frames, in order, which the compiler
// turns into whole vector loads. The comparison reads the same cache lines.
void BM_StreamRead(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  const QImage reference = NoisyFrame(width, height, 1);
  const QImage current = NoisyFrame(width, height, 2);
  for (auto _ : state) {
    std::uint32_t sum = 0;
    for (int y = 0; y < height; ++y) {
      const uchar* a = reference.constScanLine(y);
      const uchar* b = current.constScanLine(y);
      for (int i = 0; i < width * 3; ++i) {
        sum += a[i] ^ b[i];
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * width * height);
}

void FrameSizes(benchmark::internal::Benchmark* b) {
  b->Args({320, 240})->Args({640, 480})->Args({1280, 720})->Args({1920, 1080});
}

BENCHMARK(BM_CountChangedPixels)->Apply(FrameSizes);
BENCHMARK(BM_PlainRead)->Apply(FrameSizes);
BENCHMARK(BM_StreamRead)->Apply(FrameSizes);

}  // namespace

BENCHMARK_MAIN();

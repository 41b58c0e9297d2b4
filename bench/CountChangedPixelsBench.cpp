// The motion comparison against plain passes over the same bytes: one byte
// per pixel of both frames summed, and every byte of both frames. The
// comparison should cost little more than reading its input.
//
// The rules against false alarms are measured against the comparison as it
// was before them (one rule: red differences), kept below as the yardstick:
// with the rules off the comparison must cost the same, with all three on at
// most 1.3 times as much. Two kinds of frames: camera noise, where about
// half the pixels change and despeckling has the most to do, and a still
// picture with a moving block, the common case.

#include "MotionComparison.h"
#include "MotionFilter.h"
#include "Settings.h"

#include <QImage>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <vector>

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

// A grey gradient with a 64 x 64 bright block, moved by `shift` pixels: what
// a still camera sees when something small moves.
QImage SceneFrame(int width, int height, int shift) {
  QImage frame(width, height, QImage::Format_BGR888);
  for (int y = 0; y < height; ++y) {
    uchar* row = frame.scanLine(y);
    for (int x = 0; x < width; ++x) {
      const auto grey = static_cast<uchar>((x + y) * 160 / (width + height));
      const bool block = x >= width / 2 + shift && x < width / 2 + shift + 64 && y >= height / 2 &&
                         y < height / 2 + 64;
      std::fill_n(row + 3 * x, 3, block ? uchar{230} : grey);
    }
  }
  return frame;
}

enum Frames { kNoise = 0, kMovingBlock = 1 };

struct FramePair {
  QImage reference;
  QImage current;
};

FramePair MakeFrames(const benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  if (state.range(2) == kNoise) {
    return {NoisyFrame(width, height, 1), NoisyFrame(width, height, 2)};
  }
  return {SceneFrame(width, height, 0), SceneFrame(width, height, 24)};
}

// The comparison before the rules against false alarms, unchanged: the
// yardstick for what the rules cost.
namespace yardstick {

constexpr int kBytesPerPixel = 3;
constexpr int kPixelsPerBlock = 16;
constexpr int kBlockBytes = kPixelsPerBlock * kBytesPerPixel;
constexpr std::array<std::uint8_t, kBlockBytes> kRedBytes = [] {
  std::array<std::uint8_t, kBlockBytes> lanes{};
  for (int i = 2; i < kBlockBytes; i += kBytesPerPixel) {
    lanes[i] = 1;
  }
  return lanes;
}();

inline std::uint8_t AbsoluteDifference(std::uint8_t a, std::uint8_t b) {
  return static_cast<std::uint8_t>(a > b ? a - b : b - a);
}

std::int32_t ChangedInRow(const uchar* reference, const uchar* current, int pixels,
                          std::uint8_t threshold) {
  std::int32_t changed = 0;
  int pixel = 0;
  for (; pixel + kPixelsPerBlock <= pixels; pixel += kPixelsPerBlock) {
    const uchar* a = reference + qsizetype{pixel} * kBytesPerPixel;
    const uchar* b = current + qsizetype{pixel} * kBytesPerPixel;
    std::uint8_t inBlock = 0;
    for (int i = 0; i < kBlockBytes; ++i) {
      inBlock += static_cast<int>(AbsoluteDifference(a[i], b[i]) >= threshold) & kRedBytes[i];
    }
    changed += inBlock;
  }
  for (; pixel < pixels; ++pixel) {
    const qsizetype red = qsizetype{pixel} * kBytesPerPixel + 2;
    changed += static_cast<int>(AbsoluteDifference(reference[red], current[red]) >= threshold);
  }
  return changed;
}

// The whole frame at the default threshold, as the benchmarks below compare.
std::int32_t CountChanged(const QImage& reference, const QImage& current, std::uint8_t threshold) {
  std::int32_t changed = 0;
  for (int y = 0; y < reference.height(); ++y) {
    changed += ChangedInRow(reference.constScanLine(y), current.constScanLine(y), reference.width(),
                            threshold);
  }
  return changed;
}

}  // namespace yardstick

void BM_ComparisonBeforeTheRules(benchmark::State& state) {
  const FramePair frames = MakeFrames(state);
  const Settings settings;
  for (auto _ : state) {
    benchmark::DoNotOptimize(yardstick::CountChanged(
        frames.reference, frames.current, static_cast<std::uint8_t>(settings.ChangeThreshold)));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(1));
}

// The monitor's work per tick with the rules off (their defaults) or all on:
// the comparison, then the filter's judgement of its counts.
void CompareWithRules(benchmark::State& state, bool rulesOn) {
  FramePair frames = MakeFrames(state);
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  Settings settings;
  settings.MotionEnabled = true;
  settings.AreaX2 = width;
  settings.AreaY2 = height;
  if (rulesOn) {
    settings.LightPercent = 60;
    settings.MinFrames = 3;
    settings.Despeckle = true;
  }
  vigilor::MotionFilter filter(settings);
  std::vector<std::uint64_t> maskRows;  // kept between ticks, as the monitor does
  std::int32_t total = 0;
  std::int32_t unchanged = 0;
  std::int32_t changed = 0;
  for (auto _ : state) {
    CountChangedPixels(frames.reference, frames.current, settings, total, unchanged, changed,
                       maskRows);
    benchmark::DoNotOptimize(filter.judge(changed, unchanged + changed));
  }
  state.SetItemsProcessed(state.iterations() * width * height);
}

void BM_RulesOff(benchmark::State& state) { CompareWithRules(state, false); }
void BM_RulesOn(benchmark::State& state) { CompareWithRules(state, true); }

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

void RuleSizes(benchmark::internal::Benchmark* b) {
  for (const int frames : {kNoise, kMovingBlock}) {
    b->Args({640, 480, frames})->Args({1920, 1080, frames});
  }
}

BENCHMARK(BM_CountChangedPixels)->Apply(FrameSizes);
BENCHMARK(BM_ComparisonBeforeTheRules)->Apply(RuleSizes);
BENCHMARK(BM_RulesOff)->Apply(RuleSizes);
BENCHMARK(BM_RulesOn)->Apply(RuleSizes);
BENCHMARK(BM_PlainRead)->Apply(FrameSizes);
BENCHMARK(BM_StreamRead)->Apply(FrameSizes);

}  // namespace

BENCHMARK_MAIN();

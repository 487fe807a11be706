// Samples per second per channel of the split and shape blocks: SplitGraph for one and
// two linked channels (with and without the block summary) beside the mono effect's
// ProcessBlock (BrindleProcessBench.cpp), and ShapeMix at rest and while it ramps.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "bench/effect/BurstSignal.h"
#include "effect/ShapeMix.h"
#include "effect/SplitGraph.h"

namespace {

using bench_signal::kSignalFrames;

// Per channel: the bursts over a tone, and a steady tone.
const std::vector<double>& Signal(int channel) {
  static const std::vector<double> steady = [] {
    std::vector<double> x(kSignalFrames);
    for (int k = 0; k < kSignalFrames; ++k) x[k] = 0.3 * std::sin(2.0 * M_PI * 330.0 * k / 44100.0);
    return x;
  }();
  return channel == 0 ? bench_signal::BurstsOverTone() : steady;
}

// Arguments: channels, frames, summary on.
void BM_SplitGraph(benchmark::State& state) {
  const int channels = static_cast<int>(state.range(0));
  const int frames = static_cast<int>(state.range(1));
  SplitGraph graph(channels, 44100.0, frames);
  graph.SetLink(50.0);
  graph.SetSummaryEnabled(state.range(2) != 0);
  graph.WaitForGainTable();
  std::vector<std::vector<double>> parts(4, std::vector<double>(frames));
  double* transient[] = {parts[0].data(), parts[1].data()};
  double* sustain[] = {parts[2].data(), parts[3].data()};
  int offset = 0;
  for (auto _ : state) {
    const double* inputs[] = {Signal(0).data() + offset, Signal(1).data() + offset};
    graph.Process(inputs, transient, sustain, frames);
    benchmark::DoNotOptimize(parts[0].data());
    offset = (offset + frames) % (kSignalFrames - frames);
  }
  state.SetItemsProcessed(state.iterations() * frames);
}

// Arguments: frames, ramping. Two channels of parts (a steady split of the signal).
void BM_ShapeMix(benchmark::State& state) {
  const int frames = static_cast<int>(state.range(0));
  const bool ramping = state.range(1) != 0;
  ShapeMix mix(2, 44100.0);
  mix.SetTransientGain(6.0);
  mix.SetSustainGain(-3.0);
  mix.Settle();
  std::vector<std::vector<double>> parts(4, std::vector<double>(kSignalFrames));
  for (int c = 0; c < 2; ++c) {
    for (int k = 0; k < kSignalFrames; ++k) {
      parts[c][k] = 0.25 * Signal(c)[k];
      parts[2 + c][k] = Signal(c)[k] - parts[c][k];
    }
  }
  std::vector<std::vector<double>> mixed(2, std::vector<double>(frames));
  double* outputs[] = {mixed[0].data(), mixed[1].data()};
  int offset = 0;
  bool up = false;
  for (auto _ : state) {
    if (ramping) {
      // A new target every block: always on a ramp.
      mix.SetTransientGain(up ? 6.0 : 3.0);
      up = !up;
    }
    const double* x[] = {Signal(0).data() + offset, Signal(1).data() + offset};
    const double* t[] = {parts[0].data() + offset, parts[1].data() + offset};
    const double* s[] = {parts[2].data() + offset, parts[3].data() + offset};
    mix.Process(x, t, s, outputs, frames);
    benchmark::DoNotOptimize(mixed[0].data());
    offset = (offset + frames) % (kSignalFrames - frames);
  }
  state.SetItemsProcessed(state.iterations() * frames);
}

}  // namespace

BENCHMARK(BM_SplitGraph)
    ->ArgNames({"channels", "frames", "summary"})
    ->ArgsProduct({{1, 2}, {32, 512}, {0, 1}});
BENCHMARK(BM_ShapeMix)->ArgNames({"frames", "ramping"})->Args({32, 0})->Args({512, 0})->Args({32, 1})->Args({512, 1});

// Samples per second of the effect's ProcessBlock beside the fused loop doing the same
// arithmetic; the goal at 512 frames is at least 45 % of the fused loop's rate.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "bench/effect/BurstSignal.h"
#include "bench/filters/FusedReference.h"
#include "effect/Brindle.h"
#include "host/headless/HeadlessHost.h"

namespace {

using bench_signal::kSignalFrames;
const std::vector<double>& Signal() { return bench_signal::BurstsOverTone(); }

// Calls ProcessBlock directly on the effect, so the gap between this rate and
// BM_BrindleProcessDouble's is the cost of the host entry.
void BM_BrindleProcessBlock(benchmark::State& state) {
  const int frames = static_cast<int>(state.range(0));
  plug::HeadlessHost host(std::make_unique<Brindle>());
  Brindle& effect = *host.As<Brindle>();
  host.SetBlockSize(frames);
  // Waiting here keeps the gain table's build out of the timed loop.
  effect.WaitForGainTable();
  std::vector<double> transient(frames), sustain(frames);
  double* outputs[] = {transient.data(), sustain.data()};
  int offset = 0;
  for (auto _ : state) {
    // The pointer is rebuilt each pass because offset moves. The cast drops const from one static
    // signal that all the benchmarks here read, so writing through it would change the input of
    // later runs.
    double* inputs[] = {const_cast<double*>(Signal().data()) + offset};
    effect.ProcessBlock(inputs, outputs, frames);
    benchmark::DoNotOptimize(transient.data());
    // The modulus keeps offset + frames inside the signal and needs frames below kSignalFrames.
    // With 4096 frames it is 61440, so offset steps from 0 to 57344 in 15 blocks and then returns
    // to 0.
    offset = (offset + frames) % (kSignalFrames - frames);
  }
  state.SetItemsProcessed(state.iterations() * frames);
}

// The same through the host entry: lock, channel pointers, then ProcessBlock.
void BM_BrindleProcessDouble(benchmark::State& state) {
  const int frames = static_cast<int>(state.range(0));
  plug::HeadlessHost host(std::make_unique<Brindle>());
  host.SetBlockSize(frames);
  host.As<Brindle>()->WaitForGainTable();
  std::vector<double> transient(frames), sustain(frames);
  int offset = 0;
  for (auto _ : state) {
    host.Process(Signal().data() + offset, transient.data(), sustain.data(), frames);
    benchmark::DoNotOptimize(transient.data());
    offset = (offset + frames) % (kSignalFrames - frames);
  }
  state.SetItemsProcessed(state.iterations() * frames);
}

void BM_FusedReference(benchmark::State& state) {
  const int frames = static_cast<int>(state.range(0));
  // Built once outside the loop, so any state it keeps carries over from block to block.
  BrindleBench::FusedReference reference;
  std::vector<double> transient(frames), sustain(frames);
  int offset = 0;
  for (auto _ : state) {
    reference.process(Signal().data() + offset, transient.data(), sustain.data(), frames);
    benchmark::DoNotOptimize(transient.data());
    offset = (offset + frames) % (kSignalFrames - frames);
  }
  // An item is one frame, which makes rates comparable across block sizes.
  state.SetItemsProcessed(state.iterations() * frames);
}

}  // namespace

BENCHMARK(BM_BrindleProcessBlock)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_BrindleProcessDouble)->Arg(64)->Arg(512)->Arg(4096);
// Same sizes as the two above, so rows pair up; the goal compares the 512 rows.
BENCHMARK(BM_FusedReference)->Arg(64)->Arg(512)->Arg(4096);

BENCHMARK_MAIN();

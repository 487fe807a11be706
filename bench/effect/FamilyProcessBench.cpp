// Samples per second per channel of each plug-in of the family through the core's
// 64-bit entry (what a host's block costs: the split, the shapers' mix, and the
// block summary for the display and meters while one watches), at a small and a
// common block size.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/effect/BurstSignal.h"
#include "effect/DisplayFeed.h"
#include "framework/plug/ModuleContents.h"
#include "host/headless/HeadlessHost.h"

namespace {

using bench_signal::kSignalFrames;
const std::vector<double>& Signal() { return bench_signal::BurstsOverTone(); }

// Arguments: the plug-in's place in the module, frames. `Prepare` readies the
// instance before the loop.
template <typename Prepare>
void ProcessDouble(benchmark::State& state, Prepare prepare) {
  const plug::PluginDescription& plugin = *plug::ModulePlugins()[static_cast<int>(state.range(0))];
  const int frames = static_cast<int>(state.range(1));
  plug::HeadlessHost host(plug::CreateEffect(plugin));
  host.SetSampleRate(44100.0);
  host.SetBlockSize(frames);
  host.Plug().WaitForBackgroundWork();
  prepare(host.Plug());
  const int inputs = host.Plug().InputChannelCount();
  std::vector<std::vector<double>> outputs(static_cast<size_t>(host.Plug().OutputChannelCount()),
                                           std::vector<double>(static_cast<size_t>(frames)));
  std::vector<double*> ins(static_cast<size_t>(inputs)), outs;
  for (auto& channel : outputs) outs.push_back(channel.data());
  int offset = 0;
  for (auto _ : state) {
    for (int c = 0; c < inputs; ++c) {
      const int start = (offset + 997 * c) % (kSignalFrames - frames);
      ins[static_cast<size_t>(c)] = const_cast<double*>(Signal().data()) + start;
    }
    host.Process(ins.data(), outs.data(), frames);
    benchmark::DoNotOptimize(outs[0]);
    offset = (offset + frames) % (kSignalFrames - frames);
  }
  state.SetItemsProcessed(state.iterations() * frames);
  state.SetLabel(plugin.effect_name);
}

// As a host runs it with its editor closed.
void BM_FamilyProcessDouble(benchmark::State& state) {
  ProcessDouble(state, [](plug::IPlugBase&) {});
}

// With an open editor's display watching: every block measured and published.
void BM_FamilyProcessDoubleWatched(benchmark::State& state) {
  ProcessDouble(state, [](plug::IPlugBase& plug) { dynamic_cast<FeedsDisplay&>(plug).Feed().AddWatcher(); });
}

}  // namespace

BENCHMARK(BM_FamilyProcessDouble)->ArgNames({"plugin", "frames"})->ArgsProduct({{0, 1, 2, 3}, {32, 512}});
BENCHMARK(BM_FamilyProcessDoubleWatched)->ArgNames({"plugin", "frames"})->ArgsProduct({{0, 1, 2, 3}, {32, 512}});

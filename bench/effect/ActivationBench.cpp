// What an activation costs now that it waits for the gain table (every format's
// activation, on the host's main thread): right after a Slope change, when the
// table is built meanwhile, and with nothing changed since the last one. And what
// a Slope change costs in offline processing, where the audio thread builds the
// table before the next block.
#include <benchmark/benchmark.h>

#include <vector>

#include "effect/BrindleParameters.h"
#include "framework/plug/ModuleContents.h"
#include "host/headless/HeadlessHost.h"

namespace {

// A slope not used before, so that each change needs a table no instance holds.
double NextSlope(int round) { return 2.0 + (round % 4096) / 1024.0; }

// Argument: whether Slope changes before each activation.
void BM_ActivationWaitsForTheGainTable(benchmark::State& state) {
  const bool changed = state.range(0) != 0;
  plug::HeadlessHost host(plug::CreateEffect(*plug::ModulePlugins()[0]));
  plug::IPlugBase& plug = host.Plug();
  host.SetSampleRate(44100.0);
  host.SetBlockSize(512);
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    plug.ActivateFromHost(false);
    if (changed) plug.SetParameterPlain(kSlope, NextSlope(round++));
    state.ResumeTiming();
    plug.ActivateFromHost(true);
  }
  plug.ActivateFromHost(false);
  state.SetLabel(changed ? "right after a Slope change" : "nothing changed");
}
BENCHMARK(BM_ActivationWaitsForTheGainTable)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// One offline block of 512 frames with a Slope change before it.
void BM_OfflineBlockAfterASlopeChange(benchmark::State& state) {
  plug::HeadlessHost host(plug::CreateEffect(*plug::ModulePlugins()[0]));
  plug::IPlugBase& plug = host.Plug();
  host.SetSampleRate(44100.0);
  host.SetBlockSize(512);
  plug.SetOfflineProcessing(true);
  plug.ActivateFromHost(true);
  std::vector<double> in(512, 0.25), transient(512), sustain(512);
  double* ins[] = {in.data()};
  double* outs[] = {transient.data(), sustain.data()};
  int round = 0;
  for (auto _ : state) {
    plug.SetParameterPlain(kSlope, NextSlope(round++));
    host.Process(ins, outs, 512);
    benchmark::DoNotOptimize(transient.data());
  }
  plug.ActivateFromHost(false);
}
BENCHMARK(BM_OfflineBlockAfterASlopeChange)->Unit(benchmark::kMillisecond);

}  // namespace

// The LV2 run path beside the VST2 processing entry, both modules loaded as
// their hosts load them, 32-bit samples, at 64, 512 and 4096 frames: LV2's run
// should cost no more than VST2's process_replacing. Run on one pinned core:
//   taskset -c 2 build/bench/lv2/lv2_run_bench
#include <benchmark/benchmark.h>

#include <vector>

#include "tests/hosts/lv2/Lv2TestHost.h"
#include "tests/lv2/Lv2TestSignals.h"
#include "tests/hosts/vst2/Vst2TestHost.h"

namespace {

constexpr int kSignalFrames = 1 << 16;

const std::vector<float>& Signal() {
  static const std::vector<float> signal = lv2test::DrumsOverTone(kSignalFrames);
  return signal;
}

void BM_Lv2Run(benchmark::State& state) {
  const int frames = static_cast<int>(state.range(0));
  lv2test::Lv2Instance instance(44100);
  if (!instance.Valid()) {
    state.SkipWithError("Brindle.lv2 did not instantiate");
    return;
  }
  std::vector<float> transient(frames), sustain(frames);
  int offset = 0;
  for (auto _ : state) {
    instance.Run(Signal().data() + offset, transient.data(), sustain.data(),
                 static_cast<uint32_t>(frames));
    benchmark::DoNotOptimize(transient.data());
    offset = (offset + frames) % (kSignalFrames - frames);
  }
  state.SetItemsProcessed(state.iterations() * frames);
}

void BM_Vst2ProcessReplacing(benchmark::State& state) {
  const int frames = static_cast<int>(state.range(0));
  vst2test::Vst2Instance instance(vst2test::BrindleModule().Entry());
  if (!instance.Valid()) {
    state.SkipWithError("brindle_vst2 did not load");
    return;
  }
  instance.Start(44100.0f, frames);
  vst2::EffectRecord* record = instance.Record();
  std::vector<float> transient(frames), sustain(frames);
  float* outputs[] = {transient.data(), sustain.data()};
  int offset = 0;
  for (auto _ : state) {
    float* inputs[] = {const_cast<float*>(Signal().data()) + offset};
    record->process_replacing(record, inputs, outputs, frames);
    benchmark::DoNotOptimize(transient.data());
    offset = (offset + frames) % (kSignalFrames - frames);
  }
  state.SetItemsProcessed(state.iterations() * frames);
}

}  // namespace

BENCHMARK(BM_Lv2Run)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_Vst2ProcessReplacing)->Arg(64)->Arg(512)->Arg(4096);

BENCHMARK_MAIN();

// Threads of one running instance against each other, and what an instance costs
// in memory. The session: the editor open and redrawing as fast as it can (knob
// turns by wheel, dirty redraws, full renders), another thread automating every
// parameter and saving and loading the state, and the audio thread processing
// 64-frame blocks at 48 kHz. Reported: the longest hold of the lock the audio
// thread takes by any other thread, the audio thread's waits on it, and its
// longest block.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "effect/BrindleDescription.h"
#include "bench/core/LockProbe.h"
#include "framework/graphics/IGraphics.h"
#include "host/headless/HeadlessHost.h"

namespace {

constexpr int kBlocks = 20000;
constexpr int kFrames = 64;

long ResidentKiB() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * 4;
}

// Resident memory 50 instances add, as a host scan or a 50-track session makes them.
void BM_ResidentMemoryPerInstance(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<std::unique_ptr<plug::IPlugBase>> instances;
    const long before = ResidentKiB();
    for (int i = 0; i < 50; ++i) instances.push_back(plug::CreatePlug(kBrindleDescription));
    const long after = ResidentKiB();
    state.counters["KiB_per_instance"] = static_cast<double>(after - before) / 50.0;
  }
}
BENCHMARK(BM_ResidentMemoryPerInstance)->Iterations(1);

void BM_EditorAutomationStateAgainstTheAudioThread(benchmark::State& state) {
  for (auto _ : state) {
    plug::HeadlessHost host(plug::CreatePlug(kBrindleDescription));
    plug::IPlugBase& plug = host.Plug();
    host.SetSampleRate(48000);
    host.SetBlockSize(kFrames);
    plug.ActivateFromHost(true);
    auto* graphics = dynamic_cast<plug::IGraphics*>(plug.Editor());
    if (graphics == nullptr) {
      state.SkipWithError("no editor");
      return;
    }
    graphics->RenderAll();

    std::atomic<bool> done{false};
    probe::Watch(&plug.Lock());
    std::thread editor([&] {
      for (int turn = 0; !done.load(std::memory_order_relaxed); ++turn) {
        const plug::PixelRect rect = graphics->ControlAt(turn % graphics->ControlCount())->Rect();
        graphics->OnMouseWheel((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2, {},
                               turn % 7 < 3 ? 1.0 : -1.0);
        benchmark::DoNotOptimize(graphics->RedrawDirty());
        if (turn % 8 == 0) benchmark::DoNotOptimize(graphics->RenderAll().Data());
        host.ClearEdits();
      }
    });
    std::thread automation([&] {
      std::mt19937 random(5);
      std::uniform_real_distribution<double> value(0.0, 1.0);
      plug::StateChunk chunk;
      while (!done.load(std::memory_order_relaxed)) {
        for (int i = 0; i < plug.ParameterCount(); ++i) plug.SetParameterFromHost(i, value(random));
        chunk.Clear();
        plug.SaveFullState(chunk);
        plug.LoadFullState(chunk);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    });

    probe::MarkAudioThread();
    std::vector<float> input(kFrames), transient(kFrames), sustained(kFrames);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    float* inputs[] = {input.data()};
    float* outputs[] = {transient.data(), sustained.data()};
    std::vector<int64_t> blocks;
    blocks.reserve(kBlocks);
    for (int b = 0; b < kBlocks; ++b) {
      for (float& x : input) x = noise(random);
      const auto start = std::chrono::steady_clock::now();
      plug.ProcessFloat(inputs, outputs, kFrames, false);
      blocks.push_back(std::chrono::duration_cast<std::chrono::nanoseconds>(
                           std::chrono::steady_clock::now() - start)
                           .count());
    }
    done = true;
    editor.join();
    automation.join();
    const probe::LockFigures figures = probe::StopWatching();
    std::sort(blocks.begin(), blocks.end());
    state.counters["other_longest_hold_us"] = figures.longest_hold_ns / 1000.0;
    state.counters["audio_waits"] = static_cast<double>(figures.contended_on_audio);
    state.counters["other_acquisitions"] = static_cast<double>(figures.acquisitions_by_others);
    state.counters["block_longest_us"] = blocks.back() / 1000.0;
    state.counters["block_p999_us"] = blocks[blocks.size() * 999 / 1000] / 1000.0;
    state.counters["block_median_us"] = blocks[blocks.size() / 2] / 1000.0;
  }
}
BENCHMARK(BM_EditorAutomationStateAgainstTheAudioThread)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// What the CLAP module's processing entry costs: 512-frame 32-bit blocks through
// Brindle.clap as a host calls it, with 0, 1, 4 and 16 parameter events per block
// (each cuts the block into one more piece), beside the same blocks through the
// core's float entry without the module around it.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "effect/Brindle.h"
#include "host/headless/HeadlessHost.h"
#include "tests/hosts/clap/ClapTestHost.h"

namespace {

constexpr std::uint32_t kFrames = 512;

std::vector<float> Signal() {
  std::mt19937 random(3);
  std::normal_distribution<float> noise(0.0f, 0.3f);
  std::vector<float> x(kFrames * 64);
  for (std::size_t k = 0; k < x.size(); ++k) x[k] = (k / 2205) % 2 == 0 ? noise(random) : 0.0f;
  return x;
}

void BM_ClapProcess(benchmark::State& state) {
  static testhost::ClapModule module(BRINDLE_CLAP_MODULE);
  testhost::ClapInstance instance(module);
  instance.Activate(44100.0, 1, kFrames);
  testhost::WaitForBackgroundWork();
  const std::vector<float> input = Signal();
  std::vector<float> out0(kFrames), out1(kFrames);
  // Events on the time and threshold parameters, which start no table rebuild.
  testhost::EventList events;
  const int count = static_cast<int>(state.range(0));
  for (int e = 0; e < count; ++e) {
    events.ParamValue(static_cast<clap::Id>(e % 6), e % 2 ? 10.0 : 12.0,
                      static_cast<std::uint32_t>((e + 1) * kFrames / (count + 1)));
  }
  std::size_t offset = 0;
  for (auto _ : state) {
    instance.Process(input.data() + offset, out0.data(), out1.data(), kFrames, &events);
    benchmark::DoNotOptimize(out0.data());
    offset = (offset + kFrames) % input.size();
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_ClapProcess)->Arg(0)->Arg(1)->Arg(4)->Arg(16);

void BM_CoreProcessFloat(benchmark::State& state) {
  plug::HeadlessHost host(std::make_unique<Brindle>());
  host.SetBlockSize(kFrames);
  host.As<Brindle>()->WaitForGainTable();
  std::vector<float> input = Signal();
  std::vector<float> out0(kFrames), out1(kFrames);
  std::size_t offset = 0;
  for (auto _ : state) {
    float* inputs[] = {input.data() + offset};
    float* outputs[] = {out0.data(), out1.data()};
    host.Plug().ProcessFloat(inputs, outputs, kFrames, false);
    benchmark::DoNotOptimize(out0.data());
    offset = (offset + kFrames) % input.size();
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_CoreProcessFloat);

}  // namespace

BENCHMARK_MAIN();

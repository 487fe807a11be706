// The modules as a host drives them. Every format's processing entries at 32 to
// 512 frames give the fixed cost per call: with t(n) the time of an n-frame call,
// (t(512) - t(32)) / 480 is the cost per sample and t(32) - 32 times that the cost
// per call. Creating an instance is timed up to its first processed block; fifty
// open instances report the resident memory and threads each adds; an LV2
// instance reports the heap it holds at the block length its host announced.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "tests/hosts/HostedEffect.h"
#include "tests/hosts/lv2/Lv2HostedEffect.h"
#include "tests/hosts/lv2/Lv2TestHost.h"

namespace {

using torture::Interface;

constexpr int kSignalFrames = 1 << 16;

const std::vector<double>& Signal() {
  static const std::vector<double> signal = [] {
    std::vector<double> x(kSignalFrames);
    std::uint64_t state = 0x9E3779B97F4A7C15u;
    for (int k = 0; k < kSignalFrames; ++k) {
      state = state * 6364136223846793005u + 1442695040888963407u;
      const double noise = static_cast<double>(state >> 11) / 9007199254740992.0 - 0.5;
      const double since_hit = (k % 4410) / 44100.0;
      x[k] = 0.2 * std::sin(2.0 * M_PI * 220.0 * k / 44100.0) + 1.6 * std::exp(-since_hit * 60) * noise;
    }
    return x;
  }();
  return signal;
}

// The mono splitter's one input and two outputs.
template <typename Sample>
void Run(torture::HostedEffect& effect, Sample* in, Sample* o0, Sample* o1, int frames) {
  Sample* ins[] = {in};
  Sample* outs[] = {o0, o1};
  if constexpr (std::is_same_v<Sample, double>) effect.ProcessDouble(ins, outs, frames);
  else effect.ProcessFloat(ins, outs, frames, false);
}

void Process(benchmark::State& state, Interface i, bool doubles) {
  const int frames = static_cast<int>(state.range(0));
  std::unique_ptr<torture::HostedEffect> effect = torture::MakeEffect(i);
  effect->Setup(44100.0, 512, doubles);
  std::vector<double> in(Signal()), o0(frames), o1(frames);
  std::vector<float> fin(in.begin(), in.end()), f0(frames), f1(frames);
  // Let the gain table settle, so that every run reads the table.
  for (int k = 0; k < 40; ++k) {
    usleep(10000);
    if (doubles) Run(*effect, in.data(), o0.data(), o1.data(), frames);
    else Run(*effect, fin.data(), f0.data(), f1.data(), frames);
  }
  int offset = 0;
  for (auto _ : state) {
    if (doubles) Run(*effect, in.data() + offset, o0.data(), o1.data(), frames);
    else Run(*effect, fin.data() + offset, f0.data(), f1.data(), frames);
    benchmark::ClobberMemory();
    offset = (offset + frames) % (kSignalFrames - frames);
  }
  state.SetItemsProcessed(state.iterations() * frames);
}

void BM_Vst2ProcessDouble(benchmark::State& s) { Process(s, Interface::kVst2, true); }
void BM_Vst2ProcessFloat(benchmark::State& s) { Process(s, Interface::kVst2, false); }
void BM_Vst3ProcessDouble(benchmark::State& s) { Process(s, Interface::kVst3, true); }
void BM_Vst3ProcessFloat(benchmark::State& s) { Process(s, Interface::kVst3, false); }
void BM_Lv2ProcessFloat(benchmark::State& s) { Process(s, Interface::kLv2, false); }  // LV2 run
void BM_ClapProcessDouble(benchmark::State& s) { Process(s, Interface::kClap, true); }
void BM_ClapProcessFloat(benchmark::State& s) { Process(s, Interface::kClap, false); }

// The formats side by side: each module's cost per sample, t(n) / n, at one block
// size, and the spread between them (the slowest over the fastest), so that a
// build whose modules differ in speed with the same processing code shows it
// (for example where the linker placed the hot loops in each module:
// cmake/BrindleCodePlacement.cmake).
// The modules take turns in one process, a batch of calls each, in an order that
// rotates every iteration, so that the machine's noise falls on all of them alike;
// each counter is the median over the batches. The time column is that of all the
// modules' turns together and means nothing by itself.
// Like for like, the LV2 instance of the spread leaves its meter ports unconnected
// (they are optional): with them connected, as most LV2 hosts do, the effect also
// measures each block for its meters, which the other modules do only while an
// editor is open. That instance takes its turn too, as lv2_metered, outside the
// spread. LV2 has no double entry.
void Spread(benchmark::State& state, bool doubles) {
  const int frames = static_cast<int>(state.range(0));
  std::vector<Interface> formats = {Interface::kVst2, Interface::kVst3, Interface::kClap};
  std::vector<std::string> names = {"vst2", "vst3", "clap"};
  std::vector<std::unique_ptr<torture::HostedEffect>> effects;
  for (Interface i : formats) effects.push_back(torture::MakeEffect(i));
  size_t in_spread = effects.size();
  if (!doubles) {
    auto unmetered = torture::MakeEffect(Interface::kLv2);
    static_cast<torture::Lv2Effect&>(*unmetered).LeaveMetersUnconnected();
    effects.insert(effects.begin() + 2, std::move(unmetered));
    names.insert(names.begin() + 2, "lv2");
    effects.push_back(torture::MakeEffect(Interface::kLv2));
    names.push_back("lv2_metered");
    in_spread = 4;
  }
  for (auto& effect : effects) effect->Setup(44100.0, 512, doubles);
  std::vector<double> in(Signal()), o0(frames), o1(frames);
  std::vector<float> fin(in.begin(), in.end()), f0(frames), f1(frames);
  int offset = 0;
  auto run = [&](torture::HostedEffect& effect) {
    if (doubles) Run(effect, in.data() + offset, o0.data(), o1.data(), frames);
    else Run(effect, fin.data() + offset, f0.data(), f1.data(), frames);
    benchmark::ClobberMemory();
    offset = (offset + frames) % (kSignalFrames - frames);
  };
  for (int k = 0; k < 40; ++k) {  // every gain table settled
    usleep(10000);
    for (auto& effect : effects) run(*effect);
  }
  const int batch = std::max(1, 4096 / frames);
  const size_t n = effects.size();
  std::vector<std::vector<double>> per_sample(n);
  size_t first = 0;
  for (auto _ : state) {
    for (size_t j = 0; j < n; ++j) {
      const size_t m = (first + j) % n;
      const auto start = std::chrono::steady_clock::now();
      for (int b = 0; b < batch; ++b) run(*effects[m]);
      const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
      per_sample[m].push_back(took.count() / (static_cast<double>(batch) * frames));
    }
    first = (first + 1) % n;
  }
  double fastest = 0, slowest = 0;
  for (size_t m = 0; m < n; ++m) {
    std::vector<double>& v = per_sample[m];
    if (v.empty()) return;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    const double median = v[v.size() / 2];
    state.counters["ns_per_sample_" + names[m]] = median;
    if (m >= in_spread) continue;
    fastest = m == 0 ? median : std::min(fastest, median);
    slowest = m == 0 ? median : std::max(slowest, median);
  }
  state.counters["spread_max_over_min"] = slowest / fastest;
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(batch) * frames * n);
}
void BM_ModuleSpreadFloat(benchmark::State& s) { Spread(s, false); }
void BM_ModuleSpreadDouble(benchmark::State& s) { Spread(s, true); }

// From the entry point to the first processed block of 32 frames.
void CreateToFirstBlock(benchmark::State& state, Interface i) {
  std::vector<double> in(Signal().begin(), Signal().begin() + 32), o0(32), o1(32);
  for (auto _ : state) {
    std::unique_ptr<torture::HostedEffect> effect = torture::MakeEffect(i);
    effect->Setup(44100.0, 512, true);
    Run(*effect, in.data(), o0.data(), o1.data(), 32);
    state.PauseTiming();
    effect.reset();
    state.ResumeTiming();
  }
}
void BM_Vst2CreateToFirstBlock(benchmark::State& s) { CreateToFirstBlock(s, Interface::kVst2); }
void BM_Vst3CreateToFirstBlock(benchmark::State& s) { CreateToFirstBlock(s, Interface::kVst3); }
void BM_Lv2CreateToFirstBlock(benchmark::State& s) { CreateToFirstBlock(s, Interface::kLv2); }

// The same with another instance at the same settings already open, as in a session.
void CreateBesideAnother(benchmark::State& state, Interface i) {
  std::unique_ptr<torture::HostedEffect> open = torture::MakeEffect(i);
  open->Setup(44100.0, 512, true);
  usleep(300000);  // its table built
  CreateToFirstBlock(state, i);
}
void BM_Vst2CreateBesideAnother(benchmark::State& s) { CreateBesideAnother(s, Interface::kVst2); }
void BM_Vst3CreateBesideAnother(benchmark::State& s) { CreateBesideAnother(s, Interface::kVst3); }
void BM_Lv2CreateBesideAnother(benchmark::State& s) { CreateBesideAnother(s, Interface::kLv2); }

long StatusField(const char* name) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(name, 0) == 0) return std::stol(line.substr(std::string(name).size()));
  }
  return -1;
}

// Fifty instances at the defaults, opened, set up and past their first block. In a
// child process of its own, so that memory freed by earlier benchmarks is not reused.
void FiftyInstances(benchmark::State& state, Interface i) {
  for (auto _ : state) {
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) {
      state.SkipWithError("no pipe");
      return;
    }
    const pid_t child = fork();
    if (child == 0) {
      std::vector<double> in(Signal().begin(), Signal().begin() + 512), o0(512), o1(512);
      torture::MakeEffect(i);  // the module's one-time costs out of the way
      const long rss_before = StatusField("VmRSS:");
      const long threads_before = StatusField("Threads:");
      std::vector<std::unique_ptr<torture::HostedEffect>> effects;
      for (int k = 0; k < 50; ++k) {
        effects.push_back(torture::MakeEffect(i));
        effects.back()->Setup(44100.0, 512, true);
        Run(*effects.back(), in.data(), o0.data(), o1.data(), 512);
      }
      usleep(500000);  // every table built
      for (auto& effect : effects) Run(*effect, in.data(), o0.data(), o1.data(), 512);
      const double result[2] = {(StatusField("VmRSS:") - rss_before) / 1024.0 / 50,
                                static_cast<double>(StatusField("Threads:") - threads_before)};
      (void)!write(pipe_ends[1], result, sizeof result);
      _exit(0);
    }
    close(pipe_ends[1]);
    double result[2] = {-1, -1};
    (void)!read(pipe_ends[0], result, sizeof result);
    close(pipe_ends[0]);
    waitpid(child, nullptr, 0);
    state.counters["MB_per_instance"] = result[0];
    state.counters["threads_added"] = result[1];
  }
}
void BM_Vst2FiftyInstances(benchmark::State& s) { FiftyInstances(s, Interface::kVst2); }
void BM_Vst3FiftyInstances(benchmark::State& s) { FiftyInstances(s, Interface::kVst3); }
void BM_Lv2FiftyInstances(benchmark::State& s) { FiftyInstances(s, Interface::kLv2); }

// The heap ten LV2 instances of the first plug-in hold each beside one open
// already, activated and past a first block of the announced length (or 4096
// frames), with the host announcing its maximum and nominal block length as Ardour
// and jalv do (0: no announcement, no features).
void BM_Lv2InstanceHeap(benchmark::State& state) {
  const auto announced = static_cast<std::uint32_t>(state.range(0));
  const lv2test::Lv2PluginInfo& plugin = *lv2test::Lv2World::Built().Find(lv2test::kPluginUri);
  const lv2test::BlockAnnouncement announcement{announced, announced, true};
  const std::uint32_t frames = announced != 0 ? announced : 4096;
  std::vector<float> in(Signal().begin(), Signal().begin() + frames), o0(frames), o1(frames);
  constexpr int kInstances = 10;
  for (auto _ : state) {
    // The module's one-time costs out of the way, and what instances share (the gain
    // table) held by one that stays open.
    lv2test::Lv2Instance first(plugin, 44100, announcement);
    std::vector<std::unique_ptr<lv2test::Lv2Instance>> instances;
    instances.reserve(kInstances);
    const size_t before = mallinfo2().uordblks;
    for (int k = 0; k < kInstances; ++k) {
      instances.push_back(std::make_unique<lv2test::Lv2Instance>(plugin, 44100, announcement));
      instances.back()->Run(in.data(), o0.data(), o1.data(), frames);
    }
    const size_t after = mallinfo2().uordblks;
    state.counters["KB_per_instance"] =
        (static_cast<double>(after) - static_cast<double>(before)) / 1024.0 / kInstances;
  }
}

// The same for VST2 instances, set up for blocks of up to the argument.
void BM_Vst2InstanceHeap(benchmark::State& state) {
  const int frames = static_cast<int>(state.range(0));
  std::vector<double> in(Signal().begin(), Signal().begin() + frames), o0(frames), o1(frames);
  constexpr int kInstances = 10;
  for (auto _ : state) {
    // The module's one-time costs out of the way, and what instances share (the gain
    // table) held by one that stays open.
    std::unique_ptr<torture::HostedEffect> first = torture::MakeEffect(Interface::kVst2);
    first->Setup(44100.0, frames, true);
    std::vector<std::unique_ptr<torture::HostedEffect>> effects;
    effects.reserve(kInstances);
    const size_t before = mallinfo2().uordblks;
    for (int k = 0; k < kInstances; ++k) {
      effects.push_back(torture::MakeEffect(Interface::kVst2));
      effects.back()->Setup(44100.0, frames, true);
      Run(*effects.back(), in.data(), o0.data(), o1.data(), frames);
    }
    const size_t after = mallinfo2().uordblks;
    state.counters["KB_per_instance"] =
        (static_cast<double>(after) - static_cast<double>(before)) / 1024.0 / kInstances;
  }
}

}  // namespace

BENCHMARK(BM_Vst2InstanceHeap)->Arg(1024)->Iterations(1);
BENCHMARK(BM_Lv2InstanceHeap)->Arg(0)->Arg(64)->Arg(1024)->Arg(8192)->Iterations(1);
BENCHMARK(BM_Vst2ProcessDouble)->Arg(32)->Arg(64)->Arg(128)->Arg(512);
// The LV2 run path costs no more than the VST2 entry: both at 32-bit, up to 4096 frames.
BENCHMARK(BM_Vst2ProcessFloat)->Arg(32)->Arg(64)->Arg(128)->Arg(512)->Arg(4096);
BENCHMARK(BM_Vst3ProcessDouble)->Arg(32)->Arg(64)->Arg(128)->Arg(512);
BENCHMARK(BM_Vst3ProcessFloat)->Arg(32)->Arg(64)->Arg(128)->Arg(512);
BENCHMARK(BM_Lv2ProcessFloat)->Arg(32)->Arg(64)->Arg(128)->Arg(512)->Arg(4096);
BENCHMARK(BM_ClapProcessDouble)->Arg(32)->Arg(64)->Arg(128)->Arg(512);
BENCHMARK(BM_ClapProcessFloat)->Arg(32)->Arg(64)->Arg(128)->Arg(512);
// The modules' spread in cost per sample at the smallest and largest block.
BENCHMARK(BM_ModuleSpreadFloat)->Arg(32)->Arg(512);
BENCHMARK(BM_ModuleSpreadDouble)->Arg(32)->Arg(512);
BENCHMARK(BM_Vst2CreateToFirstBlock)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_Vst3CreateToFirstBlock)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_Lv2CreateToFirstBlock)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_Vst2CreateBesideAnother)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_Vst3CreateBesideAnother)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_Lv2CreateBesideAnother)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_Vst2FiftyInstances)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Vst3FiftyInstances)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Lv2FiftyInstances)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();

// brindle-split end to end, as a user runs it:
// - a 10-minute stereo 44.1 kHz float WAV, wall time of the whole command
//   (read, split, write both stems); goal: under 2 s;
// - a batch of one-minute stereo files (100, or $BRINDLE_SPLIT_BENCH_FILES) in
//   one call on all cores against one call per file: files per second;
// - CPU time (user and system) per channel and minute of audio for files of
//   1 to 8 channels, which should stay flat; the same with the channels in
//   linked pairs (--link) beside it, and for shaping (--shape);
// - the 10-minute stereo file split with --link, beside the unlinked split.
#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "tools/brindle-split/SplitCommand.h"

namespace {

constexpr int kRate = 44100;
constexpr int kSeconds = 600;

// A tone with a click every quarter second on each channel, written a second at a time.
bool WriteInput(const std::string& path, int channels, int seconds, int format) {
  SF_INFO info{};
  info.samplerate = kRate;
  info.channels = channels;
  info.format = format;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (file == nullptr) return false;
  std::vector<float> second(static_cast<size_t>(channels) * kRate);
  uint32_t noise = 1;
  for (int s = 0; s < seconds; ++s) {
    for (int i = 0; i < kRate; ++i) {
      const double t = s + static_cast<double>(i) / kRate;
      const double since_click = std::fmod(t, 0.25);
      noise = noise * 1664525u + 1013904223u;
      const double click =
          since_click < 0.03 ? 0.6 * std::exp(-since_click / 0.005) * ((noise >> 8) / 8388608.0 - 1.0) : 0.0;
      for (int c = 0; c < channels; ++c) {
        second[static_cast<size_t>(i * channels + c)] = static_cast<float>(
            0.2 * std::sin(6.283185307179586 * (220.0 + 110.0 * c) * t) + (1.0 - 0.1 * c) * click);
      }
    }
    sf_writef_float(file, second.data(), kRate);
  }
  return sf_close(file) == 0;
}

bool WriteLongInput(const std::string& path) {
  return WriteInput(path, 2, kSeconds, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
}

// A folder under $TMPDIR that goes with everything in it.
class BenchFolder {
 public:
  BenchFolder() {
    const char* base = std::getenv("TMPDIR");
    path_ = std::string(base && *base ? base : "/tmp") + "/brindle-split-bench.XXXXXX";
    if (mkdtemp(path_.data()) == nullptr) path_.clear();
  }
  ~BenchFolder() {
    if (!path_.empty()) std::system(("rm -rf '" + path_ + "'").c_str());
  }
  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  void Empty(const std::string& name) const {
    std::system(("rm -rf '" + path_ + "/" + name + "'").c_str());
  }

 private:
  std::string path_;
};

double CpuSeconds(bool system) {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const timeval& time = system ? usage.ru_stime : usage.ru_utime;
  return time.tv_sec + time.tv_usec * 1e-6;
}

int BatchFiles() {
  const char* text = std::getenv("BRINDLE_SPLIT_BENCH_FILES");
  const int files = text ? std::atoi(text) : 0;
  return files > 0 ? files : 100;
}

// One-minute stereo 16-bit inputs, as links to one file (the page cache holds
// it once, so the disk does not set the pace).
std::vector<std::string> MakeBatch(const BenchFolder& folder, int files) {
  std::vector<std::string> inputs;
  const std::string first = folder / "take000.wav";
  if (!WriteInput(first, 2, 60, SF_FORMAT_WAV | SF_FORMAT_PCM_16)) return inputs;
  inputs.push_back(first);
  for (int i = 1; i < files; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "take%03d.wav", i);
    if (link(first.c_str(), (folder / name).c_str()) != 0) return {};
    inputs.push_back(folder / name);
  }
  return inputs;
}

// Splits the batch in `calls` (each takes a list of inputs) per iteration.
void RunBatch(benchmark::State& state,
              const std::function<bool(const std::vector<std::string>&, const std::string&)>& calls) {
  BenchFolder folder;
  const std::vector<std::string> inputs = MakeBatch(folder, BatchFiles());
  if (inputs.empty()) {
    state.SkipWithError("cannot write the inputs");
    return;
  }
  for (auto _ : state) {
    if (!calls(inputs, folder / "out")) {
      state.SkipWithError("brindle-split failed");
      break;
    }
    state.PauseTiming();
    folder.Empty("out");
    state.ResumeTiming();
  }
  state.counters["files"] = static_cast<double>(inputs.size());
  state.counters["files_per_second"] = benchmark::Counter(
      static_cast<double>(inputs.size() * state.iterations()), benchmark::Counter::kIsRate);
}

void BM_BatchInOneCall(benchmark::State& state) {
  RunBatch(state, [](const std::vector<std::string>& inputs, const std::string& out) {
    std::vector<std::string> args = inputs;
    args.insert(args.end(), {"--quiet", "-o", out});
    return split::RunSplitCommand(args) == 0;
  });
}
BENCHMARK(BM_BatchInOneCall)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_BatchOneCallPerFile(benchmark::State& state) {
  RunBatch(state, [](const std::vector<std::string>& inputs, const std::string& out) {
    for (const std::string& input : inputs) {
      if (split::RunSplitCommand({input, "--quiet", "-o", out}) != 0) return false;
    }
    return true;
  });
}
BENCHMARK(BM_BatchOneCallPerFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// CPU seconds per channel and minute of audio, user and system apart, for
// the channels as `options` treat them.
void MeasureCpuPerChannel(benchmark::State& state, const std::vector<std::string>& options) {
  const int channels = static_cast<int>(state.range(0));
  BenchFolder folder;
  const std::string input = folder / "in.wav";
  if (!WriteInput(input, channels, 60, SF_FORMAT_WAV | SF_FORMAT_FLOAT)) {
    state.SkipWithError("cannot write the input");
    return;
  }
  std::vector<std::string> args = {input, "--quiet", "-o", folder / "out"};
  args.insert(args.end(), options.begin(), options.end());
  double user = 0.0;
  double system = 0.0;
  for (auto _ : state) {
    const double user_before = CpuSeconds(false);
    const double system_before = CpuSeconds(true);
    if (split::RunSplitCommand(args) != 0) {
      state.SkipWithError("brindle-split failed");
      break;
    }
    user += CpuSeconds(false) - user_before;
    system += CpuSeconds(true) - system_before;
    state.PauseTiming();
    folder.Empty("out");
    state.ResumeTiming();
  }
  const double per = static_cast<double>(channels * state.iterations());
  state.counters["user_s_per_channel_minute"] = user / per;
  state.counters["system_s_per_channel_minute"] = system / per;
  state.counters["cpu_s_per_channel_minute"] = (user + system) / per;
}

// Every channel through its own mono splitter.
void BM_CpuPerChannel(benchmark::State& state) { MeasureCpuPerChannel(state, {}); }
BENCHMARK(BM_CpuPerChannel)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)
    ->UseRealTime()->MeasureProcessCPUTime()->Iterations(3);

// The channels in linked pairs through the stereo splitter (3: a pair and one alone).
void BM_CpuPerChannelLinked(benchmark::State& state) { MeasureCpuPerChannel(state, {"--link"}); }
BENCHMARK(BM_CpuPerChannelLinked)->Arg(2)->Arg(3)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)
    ->UseRealTime()->MeasureProcessCPUTime()->Iterations(3);

// One shaped file instead of the stems, unlinked and linked.
void BM_CpuPerChannelShaped(benchmark::State& state) { MeasureCpuPerChannel(state, {"--shape"}); }
BENCHMARK(BM_CpuPerChannelShaped)->Arg(2)->Unit(benchmark::kMillisecond)
    ->UseRealTime()->MeasureProcessCPUTime()->Iterations(3);
void BM_CpuPerChannelShapedLinked(benchmark::State& state) {
  MeasureCpuPerChannel(state, {"--shape", "--link"});
}
BENCHMARK(BM_CpuPerChannelShapedLinked)->Arg(2)->Unit(benchmark::kMillisecond)
    ->UseRealTime()->MeasureProcessCPUTime()->Iterations(3);

void RemoveOutputs(const std::string& folder) {
  std::remove((folder + "/long.transient.wav").c_str());
  std::remove((folder + "/long.sustain.wav").c_str());
  std::remove((folder + "/long.shaped.wav").c_str());
}

// The wall time of the whole command on the 10-minute stereo file, with `options`.
void SplitTenMinutesStereoFloat(benchmark::State& state, const std::vector<std::string>& options) {
  const char* base = std::getenv("TMPDIR");
  std::string folder = std::string(base && *base ? base : "/tmp") + "/brindle-split-bench.XXXXXX";
  if (mkdtemp(folder.data()) == nullptr) {
    state.SkipWithError("cannot create a temporary folder");
    return;
  }
  const std::string input = folder + "/long.wav";
  if (!WriteLongInput(input)) {
    state.SkipWithError("cannot write the input");
    return;
  }
  std::vector<std::string> args = {input, "--quiet", "-o", folder};
  args.insert(args.end(), options.begin(), options.end());
  for (auto _ : state) {
    if (split::RunSplitCommand(args) != 0) {
      state.SkipWithError("brindle-split failed");
      break;
    }
    // Freeing the previous stems is the file system's cost of replacing them,
    // not the tool's: remove them outside the timing.
    state.PauseTiming();
    RemoveOutputs(folder);
    state.ResumeTiming();
  }
  state.counters["audio_seconds"] = kSeconds;
  RemoveOutputs(folder);
  std::remove(input.c_str());
  rmdir(folder.c_str());
}

void BM_SplitTenMinutesStereoFloat(benchmark::State& state) { SplitTenMinutesStereoFloat(state, {}); }
BENCHMARK(BM_SplitTenMinutesStereoFloat)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_SplitTenMinutesStereoFloatLinked(benchmark::State& state) {
  SplitTenMinutesStereoFloat(state, {"--link"});
}
BENCHMARK(BM_SplitTenMinutesStereoFloatLinked)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();

// brindle-split on a 10-minute stereo 44.1 kHz float WAV, wall time of the
// whole command (read, split, write both stems), as a user would run it.
// Goal: under 2 s.
#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/brindle-split/SplitCommand.h"

namespace {

constexpr int kRate = 44100;
constexpr int kSeconds = 600;

// A tone with a click every quarter second on each channel, written a second at a time.
bool WriteLongInput(const std::string& path) {
  SF_INFO info{};
  info.samplerate = kRate;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (file == nullptr) return false;
  std::vector<float> second(2 * kRate);
  uint32_t noise = 1;
  for (int s = 0; s < kSeconds; ++s) {
    for (int i = 0; i < kRate; ++i) {
      const double t = s + static_cast<double>(i) / kRate;
      const double since_click = std::fmod(t, 0.25);
      noise = noise * 1664525u + 1013904223u;
      const double click =
          since_click < 0.03 ? 0.6 * std::exp(-since_click / 0.005) * ((noise >> 8) / 8388608.0 - 1.0) : 0.0;
      second[2 * i] = static_cast<float>(0.2 * std::sin(6.283185307179586 * 220.0 * t) + click);
      second[2 * i + 1] = static_cast<float>(0.2 * std::sin(6.283185307179586 * 330.0 * t) + 0.8 * click);
    }
    sf_writef_float(file, second.data(), kRate);
  }
  return sf_close(file) == 0;
}

void RemoveOutputs(const std::string& folder) {
  std::remove((folder + "/long.transient.wav").c_str());
  std::remove((folder + "/long.sustain.wav").c_str());
}

void BM_SplitTenMinutesStereoFloat(benchmark::State& state) {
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
  const std::vector<std::string> args = {input, "--quiet", "-o", folder};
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
BENCHMARK(BM_SplitTenMinutesStereoFloat)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();

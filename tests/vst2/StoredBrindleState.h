#pragma once

// The original Brindle's stored state in tests/vst2/fixtures/, as a build before
// the plug-in family saved it (vst2_fixture_writer, StoredStateWriter.cpp), and
// how the fixtures' renders are made: the writer records them with the build it
// runs against, and Vst2StoredStateTest compares this build's with them.
//
//   brindle-program.chunk  op 23 index 1, program 0 at kProgramValues (72 bytes)
//   brindle-bank.chunk     op 23 index 0, with program 1 at kBankValues (174 bytes)
//   brindle-renders.txt    "<render> <checksum>" lines, kRenders' names

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/hosts/vst2/Vst2TestHost.h"

namespace vst2test::stored {

// The settings, as texts for op 27 in parameter order: none at its default.
inline const char* const kProgramValues[8] = {"42.5", "3", "55", "80", "20", "-41.5", "4.5", "-0.7"};
inline const char* const kBankValues[8] = {"7.5", "25", "12.5", "35", "60", "-52", "7", "-3.4"};
// What the displays show of them.
inline const char* const kProgramDisplays[8] = {"42.5", "3.0", "55.0", "80.0", "20.0", "-41.5", "4.5", "-0.7"};
inline const char* const kBankDisplays[8] = {"7.5", "25.0", "12.5", "35.0", "60.0", "-52.0", "7.0", "-3.4"};

constexpr const char* kProgramFile = "brindle-program.chunk";
constexpr const char* kBankFile = "brindle-bank.chunk";
constexpr const char* kRendersFile = "brindle-renders.txt";

inline void SetTexts(Vst2Instance& instance, const char* const (&texts)[8]) {
  for (int i = 0; i < 8; ++i)
    instance.Dispatch(vst2::op::kString2Parameter, i, 0, const_cast<char*>(texts[i]));
}

inline std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Noise bursts with sharp onsets and decays over a quiet tone: both outputs
// carry something.
inline std::vector<double> Signal() {
  std::vector<double> x(8192);
  uint64_t state = 0x2545F4914F6CDD1Du;
  for (size_t k = 0; k < x.size(); ++k) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    const double noise = static_cast<double>(static_cast<int64_t>(state >> 11) - (int64_t(1) << 52)) /
                         static_cast<double>(int64_t(1) << 52);
    const double since_onset = static_cast<double>(k % 2205) / 44100.0;
    x[k] = 0.8 * std::exp(-since_onset * 30.0) * noise + 0.05 * std::sin(0.0313 * static_cast<double>(k));
  }
  return x;
}

inline uint64_t Fnv(uint64_t hash, const void* data, size_t bytes) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < bytes; ++i) hash = (hash ^ p[i]) * 0x100000001b3u;
  return hash;
}

// The signal through `instance` from a reset (processing off and on again), in
// blocks of 256 frames, with 64-bit or 32-bit samples: a checksum of both outputs.
template <typename Sample>
uint64_t Render(Vst2Instance& instance) {
  instance.Dispatch(vst2::op::kMainsChanged, 0, 0);
  instance.Dispatch(vst2::op::kMainsChanged, 0, 1);
  const std::vector<double> signal = Signal();
  std::vector<Sample> input(signal.begin(), signal.end()), transient(signal.size()), sustain(signal.size());
  for (size_t start = 0; start < signal.size(); start += 256) {
    Sample* ins[] = {input.data() + start};
    Sample* outs[] = {transient.data() + start, sustain.data() + start};
    if constexpr (sizeof(Sample) == sizeof(double))
      instance.Record()->process_double_replacing(instance.Record(), ins, outs, 256);
    else
      instance.Record()->process_replacing(instance.Record(), ins, outs, 256);
  }
  uint64_t hash = 0xcbf29ce484222325u;
  hash = Fnv(hash, transient.data(), transient.size() * sizeof(Sample));
  return Fnv(hash, sustain.data(), sustain.size() * sizeof(Sample));
}

// The renders of the fixtures, each from a new instance opened at 44.1 kHz:
// the program chunk; the bank chunk (program 0 stays current); then program 1
// of that bank selected.
struct Renders {
  std::map<std::string, uint64_t> checksums;
};

// Waits for `instance`'s gain table (rebuilt in the background after the values
// changed) by rendering until two renders in a row agree or `expected` is met.
template <typename Sample>
uint64_t SettledRender(Vst2Instance& instance, uint64_t expected = 0) {
  uint64_t previous = Render<Sample>(instance);
  for (int attempt = 0; attempt < 40 && previous != expected; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const uint64_t now = Render<Sample>(instance);
    if (expected == 0 && now == previous) break;
    previous = now;
  }
  return previous;
}

// Makes the fixtures' renders with `module`; `expected` (when given) lets each
// render stop as soon as it matches.
inline Renders RenderFixtures(Vst2Module& module, const std::vector<uint8_t>& program,
                              const std::vector<uint8_t>& bank, const Renders* expected = nullptr) {
  auto want = [&](const std::string& name) -> uint64_t {
    if (expected == nullptr) return 0;
    auto it = expected->checksums.find(name);
    return it == expected->checksums.end() ? 0 : it->second;
  };
  Renders renders;
  auto opened = [&](const std::vector<uint8_t>& chunk, int32_t index) {
    auto instance = std::make_unique<Vst2Instance>(module.Entry());
    instance->Start(44100.0f, 256);
    instance->SetChunk(index, chunk);
    return instance;
  };
  auto from_program = opened(program, 1);
  renders.checksums["program-double"] = SettledRender<double>(*from_program, want("program-double"));
  renders.checksums["program-float"] = SettledRender<float>(*from_program, want("program-float"));
  auto from_bank = opened(bank, 0);
  renders.checksums["bank-double"] = SettledRender<double>(*from_bank, want("bank-double"));
  from_bank->Dispatch(vst2::op::kSetProgram, 0, 1);
  renders.checksums["bank-program-1-double"] = SettledRender<double>(*from_bank, want("bank-program-1-double"));
  renders.checksums["bank-program-1-float"] = SettledRender<float>(*from_bank, want("bank-program-1-float"));
  return renders;
}

inline std::string FormatRenders(const Renders& renders) {
  std::ostringstream out;
  for (const auto& [name, checksum] : renders.checksums) {
    char hex[32];
    std::snprintf(hex, sizeof hex, "0x%016llx", static_cast<unsigned long long>(checksum));
    out << name << " " << hex << "\n";
  }
  return out.str();
}

inline Renders ParseRenders(const std::string& text) {
  Renders renders;
  std::istringstream in(text);
  std::string name, hex;
  while (in >> name >> hex) renders.checksums[name] = std::stoull(hex, nullptr, 16);
  return renders;
}

}  // namespace vst2test::stored

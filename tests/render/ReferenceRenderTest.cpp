// Renders of fixed signals at fixed settings, compared bit for bit with checksums
// recorded from the effect as it shipped. Each render must match at every block
// size, through the effect's ProcessBlock, the core's processing entries and both
// modules' processing entries: speed work on the graph, the table or the entries
// must not move a single output bit.
//
// The checksums hold for Linux only: the gain table and the signals come from the
// C library's log10, pow, sqrt and sin, whose last bits differ elsewhere.
#include <gtest/gtest.h>

#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "effect/Brindle.h"
#include "host/headless/HeadlessHost.h"
#include "tests/hosts/HostedEffect.h"

namespace {

constexpr int kFrames = 24000;

// ---- Signals ----

struct Lcg {
  std::uint64_t state;
  double Next() {  // uniform in [-1, 1)
    state = state * 6364136223846793005u + 1442695040888963407u;
    return static_cast<double>(static_cast<std::int64_t>(state >> 11) - (std::int64_t(1) << 52)) /
           static_cast<double>(std::int64_t(1) << 52);
  }
};

// Noise bursts with sharp onsets and exponential decays over a quiet tone.
std::vector<double> Drums(double rate) {
  std::vector<double> x(kFrames);
  Lcg random{0x9E3779B97F4A7C15u};
  const int period = static_cast<int>(rate) / 8;
  for (int k = 0; k < kFrames; ++k) {
    const double since_onset = static_cast<double>(k % period) / rate;
    x[k] = 0.8 * std::exp(-since_onset * 30) * random.Next() +
           0.05 * std::sin(2 * M_PI * 220 * k / rate);
  }
  return x;
}

// Silence, a step to 1 held, silence, clicks, a loud square wave, quiet noise.
std::vector<double> Steps(double) {
  std::vector<double> x(kFrames, 0.0);
  Lcg random{12345};
  for (int k = 0; k < kFrames; ++k) {
    if (k >= 1000 && k < 5000) x[k] = 1.0;
    else if (k >= 8000 && k < 12000 && k % 701 == 0) x[k] = -0.9;
    else if (k >= 12000 && k < 16000) x[k] = ((k / 50) % 2 == 0) ? 0.9 : -0.9;
    else if (k >= 19000) x[k] = 1e-3 * random.Next();
  }
  return x;
}

// A rising chirp whose amplitude swells and dips, reaching full scale.
std::vector<double> Sweep(double rate) {
  std::vector<double> x(kFrames);
  for (int k = 0; k < kFrames; ++k) {
    const double t = k / rate;
    const double amplitude = 0.5 + 0.5 * std::sin(2 * M_PI * 3 * t);
    x[k] = amplitude * std::sin(2 * M_PI * (50 + 2000 * t) * t);
  }
  return x;
}

struct Signal {
  const char* name;
  std::vector<double> (*make)(double rate);
};
const Signal kSignals[] = {{"drums", Drums}, {"steps", Steps}, {"sweep", Sweep}};

// ---- Settings ----

// Normalised values exact in float, so that every host interface delivers the same
// plain values. An empty list leaves the defaults the host opened with.
struct Setting {
  const char* name;
  double rate;
  std::vector<double> normalized;
};
const Setting kSettings[] = {
    {"defaults", 44100.0, {}},
    {"fast-deep", 48000.0, {0.0, 0.0, 0.0, 1.0, 0.5, 0.0, 1.0, 1.0}},
    {"slow-shallow", 44100.0, {1.0, 1.0, 1.0, 0.0, 0.0, 1.0, 0.0, 0.0}},
    {"middle", 96000.0, {0.25, 0.375, 0.625, 0.5, 0.875, 0.5, 0.25, 0.75}},
};

enum class Format { kDouble, kFloat, kFloatAccumulating };
const char* FormatName(Format f) {
  return f == Format::kDouble ? "double" : f == Format::kFloat ? "float" : "float-accumulating";
}

// ---- Reference checksums (FNV-1a over output 0's bytes, then output 1's) ----

struct Reference {
  const char* signal;
  const char* setting;
  Format format;
  std::uint64_t checksum;
};
// clang-format off
const Reference kReferences[] = {
#include "tests/render/ReferenceChecksums.inc"
};
// clang-format on

std::uint64_t Fnv(std::uint64_t hash, const void* data, std::size_t bytes) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < bytes; ++i) hash = (hash ^ p[i]) * 0x100000001b3u;
  return hash;
}

template <typename Sample>
std::uint64_t Checksum(const std::vector<Sample>& out0, const std::vector<Sample>& out1) {
  std::uint64_t hash = 0xcbf29ce484222325u;
  hash = Fnv(hash, out0.data(), out0.size() * sizeof(Sample));
  return Fnv(hash, out1.data(), out1.size() * sizeof(Sample));
}

// What the accumulating entry adds onto.
float Preset(int k) { return static_cast<float>((k % 7) * 0.125 - 0.375); }

// Block sizes in turn, so that every size, a growing block and a shrinking one occur.
std::vector<int> BlockPattern(int block) {
  if (block > 0) return {block};
  return {37, 1, 600, 64, 4096, 3, 512, 129};
}

// Runs the whole signal through `process(input, out0, out1, frames)`.
template <typename Sample, typename Process>
std::uint64_t Render(const std::vector<double>& signal, Format format, int block, Process process) {
  std::vector<Sample> input(signal.begin(), signal.end());
  std::vector<Sample> out0(signal.size()), out1(signal.size());
  if (format == Format::kFloatAccumulating) {
    for (int k = 0; k < kFrames; ++k) out0[k] = out1[k] = static_cast<Sample>(Preset(k));
  }
  const std::vector<int> pattern = BlockPattern(block);
  for (int done = 0, i = 0; done < kFrames; ++i) {
    const int frames = std::min(pattern[i % pattern.size()], kFrames - done);
    process(input.data() + done, out0.data() + done, out1.data() + done, frames);
    done += frames;
  }
  return Checksum(out0, out1);
}

const Reference* Find(const Signal& signal, const Setting& setting, Format format) {
  for (const Reference& r : kReferences) {
    if (std::strcmp(r.signal, signal.name) == 0 && std::strcmp(r.setting, setting.name) == 0 &&
        r.format == format)
      return &r;
  }
  return nullptr;
}

std::string Describe(const Signal& signal, const Setting& setting, Format format,
                     std::uint64_t actual) {
  char line[160];
  std::snprintf(line, sizeof line, "{\"%s\", \"%s\", Format::k%s, 0x%016" PRIx64 "u},",
                signal.name, setting.name,
                format == Format::kDouble  ? "Double"
                : format == Format::kFloat ? "Float"
                                           : "FloatAccumulating",
                actual);
  return line;
}

void Expect(const Signal& signal, const Setting& setting, Format format, std::uint64_t actual,
            const std::string& path) {
  const Reference* reference = Find(signal, setting, format);
  ASSERT_NE(reference, nullptr) << "no reference for " << Describe(signal, setting, format, actual);
  EXPECT_EQ(actual, reference->checksum)
      << path << ": " << signal.name << ", " << setting.name << ", " << FormatName(format)
      << "; rendered " << Describe(signal, setting, format, actual);
}

// ---- The effect in this process: ProcessBlock and the core's entries ----

struct InProcessEffect {
  explicit InProcessEffect(const Setting& setting) : host(std::make_unique<Brindle>()) {
    host.SetSampleRate(setting.rate);
    for (int i = 0; i < static_cast<int>(setting.normalized.size()); ++i)
      host.Plug().SetParameterFromHost(i, setting.normalized[i]);
    host.As<Brindle>()->WaitForGainTable();
  }
  // A new largest block, with the reset that restarts the recursions.
  void Restart(int max_block) { host.SetBlockSize(max_block); }

  plug::HeadlessHost host;
};

enum class Entry { kProcessBlock, kProcessDouble, kProcessFloat, kProcessFloatAccumulating };

class InProcessRender : public ::testing::TestWithParam<Entry> {};

TEST_P(InProcessRender, MatchesTheReferenceAtEveryBlockSize) {
  const Entry entry = GetParam();
  const Format format = entry == Entry::kProcessFloat              ? Format::kFloat
                        : entry == Entry::kProcessFloatAccumulating ? Format::kFloatAccumulating
                                                                    : Format::kDouble;
  for (const Setting& setting : kSettings) {
    InProcessEffect effect(setting);
    for (const Signal& signal : kSignals) {
      const std::vector<double> x = signal.make(setting.rate);
      for (const int block : {1, 32, 512, 4096, 0}) {
        // ProcessBlock itself has no largest block; the core's entries split longer
        // blocks at the announced size, which the pattern's 4096 exceeds.
        effect.Restart(block == 0 ? 1024 : block);
        plug::IPlugBase& plug = effect.host.Plug();
        Brindle& brindle = *effect.host.As<Brindle>();
        std::uint64_t checksum = 0;
        if (format == Format::kDouble) {
          checksum = Render<double>(x, format, block, [&](double* in, double* o0, double* o1, int n) {
            double* ins[] = {in};
            double* outs[] = {o0, o1};
            if (entry == Entry::kProcessBlock) brindle.ProcessBlock(ins, outs, n);
            else plug.ProcessDouble(ins, outs, n);
          });
        } else {
          checksum = Render<float>(x, format, block, [&](float* in, float* o0, float* o1, int n) {
            float* ins[] = {in};
            float* outs[] = {o0, o1};
            plug.ProcessFloat(ins, outs, n, format == Format::kFloatAccumulating);
          });
        }
        Expect(signal, setting, format, checksum, "block " + std::to_string(block));
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Entries, InProcessRender,
                         ::testing::Values(Entry::kProcessBlock, Entry::kProcessDouble,
                                           Entry::kProcessFloat,
                                           Entry::kProcessFloatAccumulating));

// ---- Every module through its binary interface ----

struct ModuleCase {
  torture::Interface interface;
  Format format;
};

class ModuleRender : public ::testing::TestWithParam<ModuleCase> {};

TEST_P(ModuleRender, MatchesTheReference) {
  const ModuleCase c = GetParam();
  const bool doubles = c.format == Format::kDouble;
  for (const Setting& setting : kSettings) {
    std::unique_ptr<torture::HostedEffect> effect = torture::MakeEffect(c.interface);
    effect->Setup(setting.rate, 4096, doubles);
    for (int i = 0; i < static_cast<int>(setting.normalized.size()); ++i)
      effect->Automate(i, setting.normalized[i]);
    // One block hands the VST3 module its changes.
    std::vector<double> d(1);
    std::vector<float> f(1);
    double* dd[] = {d.data(), d.data()};
    float* ff[] = {f.data(), f.data()};
    if (doubles) effect->ProcessDouble(dd, dd, 1);
    else effect->ProcessFloat(ff, ff, 1, false);
    const Signal& signal = kSignals[&setting - kSettings < 2 ? 0 : 2];
    const std::vector<double> x = signal.make(setting.rate);
    const Reference* reference = Find(signal, setting, c.format);
    ASSERT_NE(reference, nullptr);
    for (const int block : {32, 0}) {
      // A module's table is rebuilt in the background after the changes; until it
      // is ready the curve is evaluated directly and the render differs. Renders are
      // retried, each from a fresh reset, for a few seconds.
      std::uint64_t checksum = 0;
      for (int attempt = 0; attempt < 40; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        effect->Setup(setting.rate, 4096, doubles);
        if (doubles) {
          checksum = Render<double>(x, c.format, block, [&](double* in, double* o0, double* o1, int n) {
            double* ins[] = {in};
            double* outs[] = {o0, o1};
            effect->ProcessDouble(ins, outs, n);
          });
        } else {
          checksum = Render<float>(x, c.format, block, [&](float* in, float* o0, float* o1, int n) {
            float* ins[] = {in};
            float* outs[] = {o0, o1};
            effect->ProcessFloat(ins, outs, n, c.format == Format::kFloatAccumulating);
          });
        }
        if (checksum == reference->checksum) break;
      }
      Expect(signal, setting, c.format, checksum,
             std::string(torture::InterfaceName(c.interface)) + " block " + std::to_string(block));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Modules, ModuleRender,
    ::testing::Values(ModuleCase{torture::Interface::kVst2, Format::kDouble},
                      ModuleCase{torture::Interface::kVst2, Format::kFloat},
                      ModuleCase{torture::Interface::kVst2, Format::kFloatAccumulating},
                      ModuleCase{torture::Interface::kVst3, Format::kDouble},
                      ModuleCase{torture::Interface::kVst3, Format::kFloat},
                      ModuleCase{torture::Interface::kClap, Format::kDouble},
                      ModuleCase{torture::Interface::kClap, Format::kFloat}),
    [](const ::testing::TestParamInfo<ModuleCase>& info) {
      return std::string(torture::InterfaceName(info.param.interface)) + "_" +
             (info.param.format == Format::kDouble  ? "Double"
              : info.param.format == Format::kFloat ? "Float"
                                                    : "FloatAccumulating");
    });

}  // namespace

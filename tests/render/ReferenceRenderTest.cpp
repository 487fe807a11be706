// Renders of fixed signals at fixed settings, compared bit for bit with recorded
// checksums, for every plug-in of the module. Each render must match at every
// block size, through the effect's ProcessBlock, the core's processing entries and
// every module format's processing entries: speed work on the graph, the table or
// the entries must not move a single output bit.
//
// The original Brindle's checksums were recorded from the effect as it shipped,
// the other plug-ins' from their first build: tests/render/references/, one file
// per plug-in. A plug-in without references fails with the line each of its
// renders would record; to record them, start its file empty, run render_tests
// and keep the lines the failures print (sort -u).
//
// The checksums hold for Linux only: the gain table and the signals come from the
// C library's log10, pow, sqrt and sin, whose last bits differ elsewhere
// (FixtureRenderTest.cpp compares renders within a tolerance on every platform).
#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "effect/BrindleDescription.h"
#include "host/headless/HeadlessHost.h"
#include "tests/hosts/HostedEffect.h"
#include "tests/render/RenderSupport.h"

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

// The plug-in's first input; a second one is the same delayed (render::InputsFor).
struct Signal {
  const char* name;
  std::vector<double> (*make)(double rate);
};
const Signal kSignals[] = {{"drums", Drums}, {"steps", Steps}, {"sweep", Sweep}};

// ---- Settings ----

// The splitter's eight parameters by index (their IDs), then the plug-in's own
// where it has them: Link, the part gains, Listen, Output.
std::vector<render::Value> Values(const std::vector<double>& eight, const std::vector<render::Value>& own) {
  std::vector<render::Value> values;
  for (std::size_t i = 0; i < eight.size(); ++i) values.push_back({static_cast<std::uint32_t>(i), eight[i]});
  values.insert(values.end(), own.begin(), own.end());
  return values;
}

// An empty list leaves the defaults the host opened with: Link 100 %, the shapers
// neutral (their output is their input, bit for bit).
struct Setting {
  const char* name;
  double rate;
  std::vector<render::Value> values;
};
const Setting kSettings[] = {
    {"defaults", 44100.0, {}},
    // Link 0 %; +12 dB on the transients, the sustain removed (-60 dB), Mix, Output -6 dB.
    {"fast-deep", 48000.0,
     Values({0.0, 0.0, 0.0, 1.0, 0.5, 0.0, 1.0, 1.0},
            {{kLinkId, 0.0}, {kTransientGainId, 1.0}, {kSustainGainId, 0.0}, {kListenId, 0.0}, {kOutputId, 0.5}})},
    // Link 25 %; -6 dB on the transients, +3 dB on the sustain, Listen Transient, Output +3 dB.
    {"slow-shallow", 44100.0,
     Values({1.0, 1.0, 1.0, 0.0, 0.0, 1.0, 0.0, 0.0},
            {{kLinkId, 0.25}, {kTransientGainId, 0.75}, {kSustainGainId, 0.875}, {kListenId, 0.5}, {kOutputId, 0.75}})},
    // Link 50 %; -24 dB on the transients, -6 dB on the sustain, Listen Sustain, Output -15 dB.
    {"middle", 96000.0,
     Values({0.25, 0.375, 0.625, 0.5, 0.875, 0.5, 0.25, 0.75},
            {{kLinkId, 0.5}, {kTransientGainId, 0.5}, {kSustainGainId, 0.75}, {kListenId, 1.0}, {kOutputId, 0.25}})},
};

// How the samples and the settings travel. kFloatWithFloatValues: 32-bit samples
// after the settings arrived as 32-bit plain values, as LV2's control ports carry them.
enum class Format { kDouble, kFloat, kFloatAccumulating, kFloatWithFloatValues };
const char* FormatName(Format f) {
  switch (f) {
    case Format::kDouble: return "Double";
    case Format::kFloat: return "Float";
    case Format::kFloatAccumulating: return "FloatAccumulating";
    case Format::kFloatWithFloatValues: return "FloatWithFloatValues";
  }
  return "?";
}

// ---- Reference checksums (FNV-1a over the output channels' bytes, in order) ----

struct Reference {
  const char* signal;
  const char* setting;
  Format format;
  std::uint64_t checksum;
};
// clang-format off
const std::vector<Reference> kBrindleReferences = {
#include "tests/render/references/Brindle.inc"
};
const std::vector<Reference> kBrindleStereoReferences = {
#include "tests/render/references/BrindleStereo.inc"
};
const std::vector<Reference> kBrindleShaperReferences = {
#include "tests/render/references/BrindleShaper.inc"
};
const std::vector<Reference> kBrindleShaperStereoReferences = {
#include "tests/render/references/BrindleShaperStereo.inc"
};
// clang-format on
struct PluginReferences {
  const plug::PluginDescription* plugin;
  const std::vector<Reference>* references;
};
const PluginReferences kReferences[] = {{&kBrindleDescription, &kBrindleReferences},
                                        {&kBrindleStereoDescription, &kBrindleStereoReferences},
                                        {&kBrindleShaperDescription, &kBrindleShaperReferences},
                                        {&kBrindleShaperStereoDescription, &kBrindleShaperStereoReferences}};

std::uint64_t Fnv(std::uint64_t hash, const void* data, std::size_t bytes) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < bytes; ++i) hash = (hash ^ p[i]) * 0x100000001b3u;
  return hash;
}

template <typename Sample>
std::uint64_t Checksum(const std::vector<std::vector<Sample>>& outputs) {
  std::uint64_t hash = 0xcbf29ce484222325u;
  for (const std::vector<Sample>& channel : outputs) hash = Fnv(hash, channel.data(), channel.size() * sizeof(Sample));
  return hash;
}

// Block sizes in turn, so that every size, a growing block and a shrinking one occur.
std::vector<int> BlockPattern(int block) {
  if (block > 0) return {block};
  return {37, 1, 600, 64, 4096, 3, 512, 129};
}

const Reference* Find(const plug::PluginDescription& plugin, const Signal& signal, const Setting& setting,
                      Format format) {
  for (const PluginReferences& entry : kReferences) {
    if (entry.plugin != &plugin) continue;
    for (const Reference& r : *entry.references) {
      if (std::strcmp(r.signal, signal.name) == 0 && std::strcmp(r.setting, setting.name) == 0 &&
          r.format == format)
        return &r;
    }
  }
  return nullptr;
}

std::string Describe(const Signal& signal, const Setting& setting, Format format, std::uint64_t actual) {
  char line[160];
  std::snprintf(line, sizeof line, "{\"%s\", \"%s\", Format::k%s, 0x%016" PRIx64 "u},", signal.name, setting.name,
                FormatName(format), actual);
  return line;
}

void Expect(const plug::PluginDescription& plugin, const Signal& signal, const Setting& setting, Format format,
            std::uint64_t actual, const std::string& path) {
  const Reference* reference = Find(plugin, signal, setting, format);
  // A plug-in new to the module needs its file here and in kReferences.
  ASSERT_NE(reference, nullptr) << "no reference in references/" << render::PluginName(plugin)
                                << ".inc for " << Describe(signal, setting, format, actual);
  EXPECT_EQ(actual, reference->checksum)
      << plugin.effect_name << ", " << path << ": " << signal.name << ", " << setting.name << ", "
      << FormatName(format) << "; rendered " << Describe(signal, setting, format, actual);
}

// ---- The effect in this process: ProcessBlock and the core's entries ----

enum class Entry {
  kProcessBlock,
  kProcessDouble,
  kProcessFloat,
  kProcessFloatAccumulating,
  // ProcessFloat after the settings arrived as plain values rounded to float.
  kProcessFloatWithFloatValues,
};
const Entry kEntries[] = {Entry::kProcessBlock, Entry::kProcessDouble, Entry::kProcessFloat,
                          Entry::kProcessFloatAccumulating, Entry::kProcessFloatWithFloatValues};
const char* EntryName(Entry e) {
  switch (e) {
    case Entry::kProcessBlock: return "ProcessBlock";
    case Entry::kProcessDouble: return "ProcessDouble";
    case Entry::kProcessFloat: return "ProcessFloat";
    case Entry::kProcessFloatAccumulating: return "ProcessFloatAccumulating";
    case Entry::kProcessFloatWithFloatValues: return "ProcessFloatWithFloatValues";
  }
  return "?";
}
Format FormatOf(Entry e) {
  switch (e) {
    case Entry::kProcessBlock:
    case Entry::kProcessDouble: return Format::kDouble;
    case Entry::kProcessFloat: return Format::kFloat;
    case Entry::kProcessFloatAccumulating: return Format::kFloatAccumulating;
    case Entry::kProcessFloatWithFloatValues: return Format::kFloatWithFloatValues;
  }
  return Format::kDouble;
}

struct InProcessCase {
  const plug::PluginDescription* plugin;
  Entry entry;
};

std::vector<InProcessCase> InProcessCases() {
  std::vector<InProcessCase> cases;
  for (const plug::PluginDescription* plugin : render::Plugins()) {
    for (const Entry entry : kEntries) cases.push_back({plugin, entry});
  }
  return cases;
}

void PrintTo(const InProcessCase& c, std::ostream* os) { *os << c.plugin->effect_name << ", " << EntryName(c.entry); }

class InProcessRender : public ::testing::TestWithParam<InProcessCase> {};

TEST_P(InProcessRender, MatchesTheReferenceAtEveryBlockSize) {
  const plug::PluginDescription& plugin = *GetParam().plugin;
  const Entry entry = GetParam().entry;
  const Format format = FormatOf(entry);
  const int outputs = plug::ChannelCount(plugin.outputs);
  for (const Setting& setting : kSettings) {
    // The instance the description's factory makes, as the tool runs it.
    std::unique_ptr<plug::IPlugBase> made = plug::CreateEffect(plugin);
    ASSERT_NE(made, nullptr) << plugin.effect_name;
    plug::HeadlessHost host(std::move(made));
    plug::IPlugBase& plug = host.Plug();
    host.SetSampleRate(setting.rate);
    render::ForEachValue(plugin, setting.values, [&](int index, double normalized) {
      if (format != Format::kFloatWithFloatValues) {
        plug.SetParameterFromHost(index, normalized);
      } else {
        const float plain = static_cast<float>(plug.ParameterAt(index)->NormalizedToPlain(normalized));
        plug.SetParameterPlain(index, plain);
      }
    });
    plug.WaitForBackgroundWork();
    for (const Signal& signal : kSignals) {
      const render::Channels inputs = render::InputsFor(plugin, signal.make(setting.rate));
      for (const int block : {1, 32, 512, 4096, 0}) {
        // A new largest block, with the reset that restarts the recursions.
        // ProcessBlock itself has no largest block; the core's entries split longer
        // blocks at the announced size, which the pattern's 4096 exceeds.
        host.SetBlockSize(block == 0 ? 1024 : block);
        std::uint64_t checksum = 0;
        if (format == Format::kDouble) {
          checksum = Checksum(render::RenderBlocks<double>(
              inputs, outputs, BlockPattern(block), false, [&](double** in, double** out, int n) {
                if (entry == Entry::kProcessBlock) plug.ProcessBlock(in, out, n);
                else plug.ProcessDouble(in, out, n);
              }));
        } else {
          const bool accumulate = format == Format::kFloatAccumulating;
          checksum = Checksum(render::RenderBlocks<float>(
              inputs, outputs, BlockPattern(block), accumulate,
              [&](float** in, float** out, int n) { plug.ProcessFloat(in, out, n, accumulate); }));
        }
        Expect(plugin, signal, setting, format, checksum, "block " + std::to_string(block));
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Entries, InProcessRender, ::testing::ValuesIn(InProcessCases()),
                         [](const ::testing::TestParamInfo<InProcessCase>& info) {
                           return render::PluginName(*info.param.plugin) + "_" + EntryName(info.param.entry);
                         });

// ---- Every plug-in of every module through its binary interface ----

// The sample formats each format's hosts use, keyed as the in-process renders are.
std::vector<Format> FormatsOf(torture::Interface format) {
  switch (format) {
    case torture::Interface::kVst2: return {Format::kDouble, Format::kFloat, Format::kFloatAccumulating};
    case torture::Interface::kVst3:
    case torture::Interface::kClap: return {Format::kDouble, Format::kFloat};
    // 32-bit samples only; the control ports carry plain values as floats.
    case torture::Interface::kLv2: return {Format::kFloatWithFloatValues};
  }
  return {};
}

struct ModuleCase {
  torture::HostedPlugin hosted;
  Format format;
};

std::vector<ModuleCase> ModuleCases() {
  std::vector<ModuleCase> cases;
  for (const torture::HostedPlugin& hosted : torture::AllHostedPlugins()) {
    for (const Format format : FormatsOf(hosted.format)) cases.push_back({hosted, format});
  }
  return cases;
}

std::uint64_t RenderThrough(torture::HostedEffect& effect, Format format, const render::Channels& inputs,
                            const std::vector<int>& pattern) {
  if (format == Format::kDouble) {
    return Checksum(render::RenderBlocks<double>(inputs, effect.Outputs(), pattern, false,
                                                 [&](double** in, double** out, int n) {
                                                   effect.ProcessDouble(in, out, n);
                                                 }));
  }
  const bool accumulate = format == Format::kFloatAccumulating;
  return Checksum(render::RenderBlocks<float>(inputs, effect.Outputs(), pattern, accumulate,
                                              [&](float** in, float** out, int n) {
                                                effect.ProcessFloat(in, out, n, accumulate);
                                              }));
}

void PrintTo(const ModuleCase& c, std::ostream* os) {
  *os << torture::HostedName(c.hosted) << ", " << FormatName(c.format);
}

class ModuleRender : public ::testing::TestWithParam<ModuleCase> {};

TEST_P(ModuleRender, MatchesTheReference) {
  const ModuleCase c = GetParam();
  const plug::PluginDescription& plugin = *c.hosted.plugin;
  const bool doubles = c.format == Format::kDouble;
  for (const Setting& setting : kSettings) {
    std::unique_ptr<torture::HostedEffect> effect = torture::MakeEffect(c.hosted);
    effect->Setup(setting.rate, 4096, doubles);
    render::ForEachValue(plugin, setting.values,
                         [&](int index, double normalized) { effect->Automate(index, normalized); });
    // One block hands the VST3 and CLAP modules their changes.
    RenderThrough(*effect, c.format, render::Channels(effect->Inputs(), std::vector<double>(1)), {1});
    const Signal& signal = kSignals[&setting - kSettings < 2 ? 0 : 2];
    const render::Channels inputs = render::InputsFor(plugin, signal.make(setting.rate));
    const Reference* reference = Find(plugin, signal, setting, c.format);
    ASSERT_NE(reference, nullptr) << "no reference for " << plugin.effect_name << ", " << signal.name << ", "
                                  << setting.name << ", " << FormatName(c.format);
    for (const int block : {32, 0}) {
      std::uint64_t checksum = 0;
      render::RetryWhileSettling([&] {
        effect->Setup(setting.rate, 4096, doubles);
        checksum = RenderThrough(*effect, c.format, inputs, BlockPattern(block));
        return checksum == reference->checksum;
      });
      Expect(plugin, signal, setting, c.format, checksum,
             std::string(torture::InterfaceName(c.hosted.format)) + " block " + std::to_string(block));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Modules, ModuleRender, ::testing::ValuesIn(ModuleCases()),
                         [](const ::testing::TestParamInfo<ModuleCase>& info) {
                           return torture::HostedName(info.param.hosted) + "_" + FormatName(info.param.format);
                         });

}  // namespace

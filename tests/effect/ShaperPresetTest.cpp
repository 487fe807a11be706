// The shapers' factory presets do what their names say on drums (PresetPromises.h):
// on a synthetic drum loop at both ends of the levels they are tuned for, through
// each shaper as a host selects a preset. bench/presets measures the same on
// recorded kits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/presets/OnsetLevels.h"
#include "bench/presets/PresetPromises.h"
#include "bench/presets/PresetRender.h"
#include "effect/BrindleDescription.h"
#include "tools/example-gen/Voices.h"

namespace {

using onset_levels::Channels;

constexpr double kRate = 44100.0;
// The ends of the band of levels the presets are tuned for: drums peaking from about
// -22 dBFS (soft velocity layers) to -6 dBFS. The split's Threshold is a level: on
// this loop peaking at -3 dBFS and above, the tails start counting as transient and
// "More Attack" lifts them as much as the attack (docs/shaper-presets.md).
constexpr double kLoudPeakDb = -6.0;
constexpr double kQuietPeakDb = -22.0;

struct DrumLoop {
  Channels channels;
  std::vector<long> onsets;
};

// Two bars at 100 BPM: eighth hats, kick, snare and a ghost note, each hit at its
// own velocity, the kick's body running under the next hits. Scaled so that its
// peak is `peak_db`; `channels` copies with the hats panned apart.
DrumLoop Drums(double peak_db, int channels) {
  enum Voice { kKick, kSnare, kHat };
  struct Hit {
    Voice voice;
    double beat;
    double velocity;
  };
  std::vector<Hit> hits;
  for (int bar = 0; bar < 2; ++bar) {
    const double b = 4.0 * bar;
    for (int e = 0; e < 8; ++e) hits.push_back({kHat, b + 0.5 * e, e % 2 == 0 ? 0.8 : 0.45});
    hits.push_back({kKick, b, 1.0});
    hits.push_back({kKick, b + 2.5, 0.7});
    hits.push_back({kSnare, b + 1.0, 0.9});
    hits.push_back({kSnare, b + 3.0, 0.9});
    hits.push_back({kSnare, b + 3.75, 0.25});
  }
  const double seconds_per_beat = 0.6;
  const size_t frames = static_cast<size_t>((8 * seconds_per_beat + 1.0) * kRate);
  DrumLoop loop{Channels(static_cast<size_t>(channels), std::vector<double>(frames, 0.0)), {}};
  std::uint32_t seed = 1;
  for (const Hit& hit : hits) {
    const long start = std::lround(hit.beat * seconds_per_beat * kRate);
    example::Noise noise(++seed);
    double phase = 0.0, previous = 0.0, previous_high = 0.0;
    for (size_t k = static_cast<size_t>(start); k < frames; ++k) {
      const double t = static_cast<double>(k - static_cast<size_t>(start)) / kRate;
      double v = 0.0;
      switch (hit.voice) {
        case kKick: v = example::KickSample(t, phase, noise, kRate); break;
        case kSnare: v = example::SnareSample(t, phase, previous, noise, kRate); break;
        case kHat: v = 2.0 * example::HatSample(t, 0.02, previous, previous_high, noise); break;
      }
      for (int c = 0; c < channels; ++c) {
        const double pan = hit.voice == kHat ? (c == 0 ? 0.8 : 0.6) : 0.7;
        loop.channels[static_cast<size_t>(c)][k] += hit.velocity * pan * v;
      }
    }
    loop.onsets.push_back(start);
  }
  std::sort(loop.onsets.begin(), loop.onsets.end());
  loop.onsets.erase(std::unique(loop.onsets.begin(), loop.onsets.end()), loop.onsets.end());
  const double peak = std::pow(10.0, onset_levels::Measure(loop.channels, {}, kRate).peak_db / 20.0);
  for (auto& channel : loop.channels) {
    for (double& v : channel) v *= std::pow(10.0, peak_db / 20.0) / peak;
  }
  return loop;
}

const plug::PluginDescription* const kShapers[] = {&kBrindleShaperDescription, &kBrindleShaperStereoDescription};

TEST(ShaperPresets, NeutralComesFirstAndEveryPresetPromisesSomething) {
  for (const plug::PluginDescription* shaper : kShapers) {
    SCOPED_TRACE(shaper->effect_name);
    ASSERT_GT(shaper->presets.size(), 0);
    EXPECT_STREQ(shaper->presets[0].name, "Neutral");
    for (const plug::PresetDescription& preset : shaper->presets) {
      EXPECT_NE(preset_promises::PromiseOf(preset.name), nullptr) << preset.name;
      for (const plug::PresetValue& value : preset.values) {
        EXPECT_GE(plug::ParameterIndexOfId(*shaper, value.id), 0) << preset.name << " names ID " << value.id;
      }
    }
  }
}

TEST(ShaperPresets, NeutralLeavesTheDrumsBitForBit) {
  for (const plug::PluginDescription* shaper : kShapers) {
    SCOPED_TRACE(shaper->effect_name);
    const int channels = plug::ChannelCount(shaper->inputs);
    for (const double peak_db : {0.0, kQuietPeakDb}) {
      const DrumLoop drums = Drums(peak_db, channels);
      EXPECT_EQ(preset_render::Render(*shaper, drums.channels, kRate, 0), drums.channels) << peak_db << " dBFS";
    }
  }
}

TEST(ShaperPresets, EachDoesWhatItsNameSaysAcrossTheLevelsTheyAreFor) {
  for (const plug::PluginDescription* shaper : kShapers) {
    const int channels = plug::ChannelCount(shaper->inputs);
    for (const double peak_db : {kLoudPeakDb, kQuietPeakDb}) {
      const DrumLoop drums = Drums(peak_db, channels);
      const onset_levels::Levels dry = onset_levels::Measure(drums.channels, drums.onsets, kRate);
      for (int p = 0; p < shaper->presets.size(); ++p) {
        const char* name = shaper->presets[p].name;
        const preset_promises::Promise* promise = preset_promises::PromiseOf(name);
        if (promise == nullptr) continue;  // the test above fails for it
        const preset_promises::Change change = preset_promises::ChangeOf(
            dry, onset_levels::Measure(preset_render::Render(*shaper, drums.channels, kRate, p), drums.onsets, kRate));
        EXPECT_EQ(preset_promises::Broken(*promise, change), "")
            << shaper->effect_name << ", \"" << name << "\" on drums peaking at " << peak_db
            << " dBFS: attack " << change.attack_db << " dB, tail " << change.tail_db << " dB, crest factor "
            << change.crest_db << " dB";
      }
    }
  }
}

}  // namespace

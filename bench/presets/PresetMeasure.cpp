// preset_measure: what the shapers' factory presets do to recorded drum loops.
//
//   preset_measure               the table: every preset on every loop
//   preset_measure --sweep GRID  the same promises for a grid of split settings
//                                under each preset's gains (how the presets' split
//                                settings were chosen); GRID is
//                                "threshold=-30,-40;attack=1,2" and so on, with the
//                                parameters' symbols
//   preset_measure --write DIR   also writes each loop and its renders as WAV files,
//                                for listening
//
// The loops are played from Hydrogen's recorded kits (scripts/install-deps.sh
// --recordings); without them the program says so and exits 0. Mono loops go
// through Brindle Shaper, stereo ones through Brindle Shaper Stereo. Levels are
// defined in OnsetLevels.h, the promises in PresetPromises.h.
#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/presets/DrumLoops.h"
#include "bench/presets/OnsetLevels.h"
#include "bench/presets/PresetPromises.h"
#include "bench/presets/PresetRender.h"
#include "effect/BrindleDescription.h"

namespace {

using onset_levels::Channels;
using onset_levels::Levels;

const plug::PluginDescription& ShaperFor(const DrumLoop& loop) {
  return loop.channels.size() == 1 ? kBrindleShaperDescription : kBrindleShaperStereoDescription;
}

// The transient part alone at the split settings of `preset` plus `split`, its
// attack level relative to the loop's: how much of each hit's start the split
// finds (near -inf: the gains have nothing to work on).
double TransientShareDb(const DrumLoop& loop, int preset, std::vector<plug::PresetValue> split) {
  // Render applies overrides in order, so these come last and win over the preset and over
  // anything in `split`. The vector is a copy, which leaves the caller's candidate unchanged.
  split.insert(split.end(), {{kTransientGainId, 0.0}, {kSustainGainId, 0.0}, {kOutputId, 0.0},
                             {kListenId, static_cast<double>(Listen::kTransient)}});
  const Channels part = preset_render::Render(ShaperFor(loop), loop.channels, loop.rate, preset, split);
  // A difference of two levels in dB: a part at -18 against a loop at -15 gives -3. Measure floors
  // silence at -300 dB, so a split that finds nothing gives a large negative number, not an
  // infinity.
  return onset_levels::Measure(part, loop.onsets, loop.rate).attack_db -
         onset_levels::Measure(loop.channels, loop.onsets, loop.rate).attack_db;
}

// Needs at least one channel, all of the same length, and a folder that already exists. Float
// samples keep peaks above full scale, which a boosting preset can produce, without clipping.
bool WriteWav(const std::string& path, const Channels& x, double rate) {
  SF_INFO info{};
  info.samplerate = static_cast<int>(rate);
  info.channels = static_cast<int>(x.size());
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (file == nullptr) return false;
  std::vector<float> interleaved(x[0].size() * x.size());
  for (size_t k = 0; k < x[0].size(); ++k) {
    // WAV data goes frame by frame: for stereo, frame 2 of channel 1 lands at 2 * 2 + 1 = 5.
    for (size_t c = 0; c < x.size(); ++c) interleaved[k * x.size() + c] = static_cast<float>(x[c][k]);
  }
  sf_writef_float(file, interleaved.data(), static_cast<sf_count_t>(x[0].size()));
  return sf_close(file) == 0;
}

std::string FileName(const std::string& text) {
  std::string name;
  // "More Attack" becomes "more-attack". The cast to unsigned char matters because std::tolower is
  // undefined for negative char values.
  for (char c : text) name += (c == ' ') ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

std::string PresetValues(const plug::PresetDescription& preset, const plug::PluginDescription& plugin) {
  std::string text;
  for (const plug::PresetValue& value : preset.values) {
    const plug::ParameterDescription& p = plugin.parameters[plug::ParameterIndexOfId(plugin, value.id)];
    char item[96];
    // A unit of "-" stands for none, so both it and the space before it are dropped: a parameter
    // named Threshold at -30 with unit dB reads "Threshold -30 dB", without a unit just "Threshold
    // -30".
    std::snprintf(item, sizeof item, "%s%s %g%s%s", text.empty() ? "" : ", ", p.name, value.value,
                  std::strcmp(p.unit, "-") == 0 ? "" : " ", std::strcmp(p.unit, "-") == 0 ? "" : p.unit);
    text += item;
  }
  return text.empty() ? "all defaults" : text;
}

// Returns the number of broken promises, counted once per loop and preset; main turns it into the
// exit status.
int Table(const std::vector<DrumLoop>& loops, const char* write_folder) {
  int broken = 0;
  const plug::PluginDescription& mono = kBrindleShaperDescription;
  std::printf("Factory presets of %s and %s:\n", mono.effect_name, kBrindleShaperStereoDescription.effect_name);
  for (const plug::PresetDescription& preset : mono.presets) {
    std::printf("  %-14s %s\n", preset.name, PresetValues(preset, mono).c_str());
  }
  for (const DrumLoop& loop : loops) {
    const plug::PluginDescription& plugin = ShaperFor(loop);
    // The reference is the loop itself, not a render of the neutral preset, so preset 0 is judged
    // against the input like the others.
    const Levels dry = onset_levels::Measure(loop.channels, loop.onsets, loop.rate);
    std::printf("\n%s: %s; %zu onsets, %.1f s, through %s\n", loop.name.c_str(), loop.about.c_str(),
                loop.onsets.size(), loop.channels[0].size() / loop.rate, plugin.effect_name);
    std::printf("  %-14s %9s %8s %7s %8s %7s %10s  %s\n", "preset", "peak dBFS", "crest dB", "d crest",
                "d attack", "d tail", "T share dB", "promise");
    if (write_folder) WriteWav(std::string(write_folder) + "/" + loop.name + ".wav", loop.channels, loop.rate);
    for (int p = 0; p < plugin.presets.size(); ++p) {
      const plug::PresetDescription& preset = plugin.presets[p];
      const Channels out = preset_render::Render(plugin, loop.channels, loop.rate, p);
      const Levels shaped = onset_levels::Measure(out, loop.onsets, loop.rate);
      const preset_promises::Change change = preset_promises::ChangeOf(dry, shaped);
      const preset_promises::Promise* promise = preset_promises::PromiseOf(preset.name);
      // Promises are found by the preset's exact name. A preset that has no entry gets a verdict
      // that is not empty and so counts as broken, which catches a renamed or added preset.
      std::string verdict = promise ? preset_promises::Broken(*promise, change) : "no promise";
      // Preset 0 must return the input exactly, sample for sample; this is stricter than its
      // promise, which compares only levels.
      if (p == 0 && out != loop.channels) verdict += verdict.empty() ? "not bit for bit" : ", not bit for bit";
      const bool kept = verdict.empty();
      broken += kept ? 0 : 1;
      // An empty verdict implies that a promise was found, so `promise` can be dereferenced below.
      if (kept) {
        verdict = p == 0 ? "kept, bit for bit"
                         : preset_promises::Clean(*promise, change) ? "kept, clean" : "kept, the other part moves";
      } else {
        verdict = "BROKEN: " + verdict;
      }
      // The transient share needs a render of its own, with the gains at 0, so each row costs two
      // renders.
      std::printf("  %-14s %9.2f %8.2f %+7.2f %+8.2f %+7.2f %10.1f  %s\n", preset.name, shaped.peak_db,
                  shaped.crest_db, change.crest_db, change.attack_db, change.tail_db,
                  TransientShareDb(loop, p, {}), verdict.c_str());
      // Preset 0 gets no file, since its output should equal the loop already written above.
      if (write_folder && p > 0) {
        WriteWav(std::string(write_folder) + "/" + loop.name + "." + FileName(preset.name) + ".wav", out, loop.rate);
      }
    }
  }
  std::printf("\n%d broken promise%s\n", broken, broken == 1 ? "" : "s");
  return broken;
}

// A grid of split settings to try under every preset's gains, as
// "symbol=v1,v2;symbol=v1,..." with the parameters' symbols; every combination is
// one candidate.
using Candidate = std::vector<plug::PresetValue>;

// Each axis multiplies the candidates: "threshold=-30,-40;attack=1,2" gives (-30, 1), (-30, 2),
// (-40, 1) and (-40, 2). Symbols are looked up in the mono shaper but stored as IDs, which Sweep
// also applies to the stereo one, so both must share them.
std::vector<Candidate> Grid(const std::string& text, std::string* error) {
  const plug::PluginDescription& plugin = kBrindleShaperDescription;
  // Starts with one empty candidate, as the loop below only extends candidates that exist.
  std::vector<Candidate> grid = {{}};
  size_t start = 0;
  while (start < text.size()) {
    // The last axis has no ';' after it: std::min turns npos into the text's length, and `start`
    // then passes the end and stops the loop.
    const size_t end = std::min(text.find(';', start), text.size());
    const std::string axis = text.substr(start, end - start);
    start = end + 1;
    const size_t equals = axis.find('=');
    int index = -1;
    for (int i = 0; i < plugin.parameters.size(); ++i) {
      // The whole symbol must match, so "att=1" does not select a parameter called "attack".
      if (equals != std::string::npos && axis.compare(0, equals, plugin.parameters[i].symbol) == 0 &&
          std::strlen(plugin.parameters[i].symbol) == equals) {
        index = i;
      }
    }
    if (index < 0) {
      *error = "no parameter in \"" + axis + "\"";
      return {};
    }
    std::vector<Candidate> wider;
    for (const Candidate& candidate : grid) {
      size_t at = equals + 1;
      while (at < axis.size()) {
        const size_t comma = std::min(axis.find(',', at), axis.size());
        Candidate more = candidate;
        // The text must start with a number, or std::stod throws.
        more.push_back({plugin.parameters[index].id, std::stod(axis.substr(at, comma - at))});
        wider.push_back(more);
        at = comma + 1;
      }
    }
    grid = wider;
  }
  return grid;
}

// Writes a candidate in the grid's own notation, such as "threshold=-30 attack=1", so a good one
// can be typed back in.
std::string Label(const Candidate& candidate) {
  std::string label;
  for (const plug::PresetValue& value : candidate) {
    const plug::PluginDescription& plugin = kBrindleShaperDescription;
    char item[64];
    std::snprintf(item, sizeof item, "%s%s=%g", label.empty() ? "" : " ",
                  plugin.parameters[plug::ParameterIndexOfId(plugin, value.id)].symbol, value.value);
    label += item;
  }
  return label;
}

void Sweep(const std::vector<DrumLoop>& loops, const std::vector<Candidate>& candidates) {
  std::printf("Per candidate split, per loop: the transient share (T) and each preset's d attack / d tail /\n"
              "d crest in dB; '!' marks a broken promise, '~' a kept one where the other part moves.\n");
  for (const Candidate& split : candidates) {
    int broken = 0, unclean = 0;
    // The rows are collected first because the candidate's totals are printed above them.
    std::string lines;
    for (const DrumLoop& loop : loops) {
      const plug::PluginDescription& plugin = ShaperFor(loop);
      const Levels dry = onset_levels::Measure(loop.channels, loop.onsets, loop.rate);
      char text[160];
      // Preset 0 is the base here: a split parameter the candidate does not name keeps that
      // preset's value.
      std::snprintf(text, sizeof text, "    %-12s T %6.1f", loop.name.c_str(), TransientShareDb(loop, 0, split));
      lines += text;
      for (int p = 1; p < plugin.presets.size(); ++p) {
        // The candidate is applied after the preset is selected, so it replaces the split settings
        // it names and leaves the preset's gains.
        const Channels out = preset_render::Render(plugin, loop.channels, loop.rate, p, split);
        const preset_promises::Change change =
            preset_promises::ChangeOf(dry, onset_levels::Measure(out, loop.onsets, loop.rate));
        const preset_promises::Promise* promise = preset_promises::PromiseOf(plugin.presets[p].name);
        const bool kept = promise && preset_promises::Broken(*promise, change).empty();
        const bool clean = promise && preset_promises::Clean(*promise, change);
        // The two counts are independent: "More Attack" with the attack up 0.5 dB and the tail up
        // 0.8 dB adds to both, though its cell shows only '!'.
        broken += kept ? 0 : 1;
        unclean += clean ? 0 : 1;
        std::snprintf(text, sizeof text, " | %+5.1f %+5.2f %+5.2f%s", change.attack_db, change.tail_db,
                      change.crest_db, !kept ? "!" : clean ? " " : "~");
        lines += text;
      }
      lines += "\n";
    }
    std::printf("%s: %d broken, %d unclean\n%s", Label(split).c_str(), broken, unclean, lines.c_str());
    // Shows each candidate as soon as it is done, even when the output goes to a pipe or file.
    std::fflush(stdout);
  }
}

}  // namespace

// Exit status: 0 when the promises hold, after a sweep or without kits; 1 when the table has a
// broken promise; 2 for bad arguments or a bad grid.
int main(int argc, char** argv) {
  const char* grid = nullptr;
  const char* write_folder = nullptr;
  for (int i = 1; i < argc; ++i) {
    // An option without its value fails this test and ends in the usage message.
    if (std::strcmp(argv[i], "--sweep") == 0 && i + 1 < argc) {
      grid = argv[++i];
    } else if (std::strcmp(argv[i], "--write") == 0 && i + 1 < argc) {
      write_folder = argv[++i];
    } else {
      std::fprintf(stderr, "usage: preset_measure [--sweep GRID] [--write DIR]\n");
      return 2;
    }
  }
  std::vector<std::string> missing;
  const std::vector<DrumLoop> loops = MakeDrumLoops(DrumKitFolder(), &missing);
  for (const std::string& line : missing) std::printf("skipped %s\n", line.c_str());
  if (loops.empty()) {
    std::printf("No recorded drum kits in %s: install them with scripts/install-deps.sh --recordings\n",
                DrumKitFolder().c_str());
    return 0;
  }
  // A sweep returns from here whatever it finds, so only the table uses the folder given with
  // --write.
  if (grid) {
    std::string error;
    const std::vector<Candidate> candidates = Grid(grid, &error);
    if (candidates.empty()) {
      std::fprintf(stderr, "preset_measure: %s\n", error.c_str());
      return 2;
    }
    Sweep(loops, candidates);
    return 0;
  }
  // The count is reduced to 0 or 1 because an exit status keeps only its low 8 bits on POSIX: 256
  // broken promises would read as success.
  return Table(loops, write_folder) == 0 ? 0 : 1;
}

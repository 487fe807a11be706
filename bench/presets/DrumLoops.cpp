/*
 * Renders short drum loops by mixing kit samples along patterns written in code. Plans() lists the
 * loops; for each, Play loads the kit, gathers the hits bar by bar, sorts them, shifts them
 * slightly in time and level, and mixes the chosen sample layers into the output channels. It then
 * adds a room where the plan asks for one and records where the hits sound. One seeded generator
 * feeds all the random draws of a loop in a fixed order, so adding or moving a draw changes
 * everything after it.
 */
#include "bench/presets/DrumLoops.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>

#include "bench/presets/HydrogenKit.h"

namespace {

struct Hit {
  double beat;             // quarter notes from the start
  const char* instrument;  // a name prefix in the kit
  double velocity;         // 0 .. 1
};

// One loop's recipe. Plans() fills it by position, so the order of the fields matters. Every
// instrument name its `bar` function uses is also listed in `instruments`.
struct LoopPlan {
  const char* name;
  const char* about;
  const char* kit;  // folder under the kits' folder
  std::vector<std::string> instruments;
  double bpm;
  int bars;
  double trim_db;  // the whole loop, as a recording level
  bool room;       // the dry kits get a small room
  // Appends one bar's hits, with beats counted from the start of the loop. They may come in any
  // order, as Play sorts them.
  std::function<void(int bar, std::vector<Hit>&)> bar;
};

// Every hi-hat hit stops the one before it, as one pair of cymbals does.
bool IsHat(const std::string& instrument) { return instrument.find("Hat") != std::string::npos; }

// xorshift32: the spread is the same on every machine.
class Spread {
 public:
  // The seed must not be zero: xorshift maps zero to itself, and every draw would then be -1.
  explicit Spread(std::uint32_t seed) : state_(seed) {}
  double Next() {  // [-1, 1)
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<double>(state_) / 2147483648.0 - 1.0;
  }

 private:
  std::uint32_t state_;
};

// A small room for a mono loop of close-miked samples: the loop convolved with
// velvet noise (sparse random +-1 taps, 2000 a second, which sounds as dense as a
// room's diffuse tail) decaying by 60 dB in 0.5 s after 8 ms, darkened by a one-pole
// low-pass at about 5 kHz, mixed 15 dB below the dry kit.
void AddRoom(std::vector<double>& x, double rate, Spread& spread) {
  const double density = 2000.0, decay_s = 0.5, delay_s = 0.008;
  const double wet = std::pow(10.0, -15.0 / 20.0);
  std::vector<std::pair<size_t, double>> taps;
  double energy = 0.0;
  for (double t = delay_s; t < 1.5 * decay_s; t += 1.0 / density) {
    // One tap falls at a random place within each 0.5 ms slot, as the draw is mapped from [-1, 1)
    // to [0, 1).
    const double at = t + (0.5 + 0.5 * spread.Next()) / density;
    // The exponent is 0 at the delay and -3 after a further 0.5 s, a factor of 0.001 or -60 dB.
    const double amplitude = (spread.Next() < 0.0 ? -1.0 : 1.0) * std::pow(10.0, -3.0 * (at - delay_s) / decay_s);
    taps.emplace_back(static_cast<size_t>(std::lround(at * rate)), amplitude);
    energy += amplitude * amplitude;
  }
  // The taps read the dry signal, so the wet sum needs a buffer of its own; adding into x here
  // would feed echoes back into later taps.
  std::vector<double> room(x.size(), 0.0);
  for (const auto& [delay, amplitude] : taps) {
    // Dividing by the root of the summed squares gives the taps a total energy of wet squared,
    // however many there are.
    const double a = wet * amplitude / std::sqrt(energy);
    for (size_t k = delay; k < x.size(); ++k) room[k] += a * x[k - delay];
  }
  const double pole = std::exp(-2.0 * M_PI * 5000.0 / rate);
  double low = 0.0;
  for (size_t k = 0; k < x.size(); ++k) {
    low = (1.0 - pole) * room[k] + pole * low;
    if (std::fabs(low) < 1e-30) low = 0.0;  // no recording holds subnormal numbers
    x[k] += low;
  }
}

std::optional<DrumLoop> Play(const LoopPlan& plan, const std::string& kit_folder, std::string* error) {
  const std::optional<HydrogenKit> kit = HydrogenKit::Load(kit_folder + "/" + plan.kit, plan.instruments, error);
  if (!kit) return std::nullopt;
  std::vector<Hit> hits;
  for (int bar = 0; bar < plan.bars; ++bar) plan.bar(bar, hits);
  // Stable, so hits on the same beat keep the order they were added in and each gets the same
  // random draws with any standard library.
  std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.beat < b.beat; });

  DrumLoop loop;
  loop.name = plan.name;
  loop.about = plan.about;
  loop.rate = kit->Rate();
  const double seconds_per_beat = 60.0 / plan.bpm;
  // Four beats to the bar, plus 1.5 s for the last hits to ring: four bars at 100 BPM take 9.6 s,
  // so the loop lasts 11.1 s.
  const auto frames = static_cast<size_t>((plan.bars * 4 * seconds_per_beat + 1.5) * loop.rate);
  loop.channels.assign(static_cast<size_t>(kit->ChannelCount()), std::vector<double>(frames, 0.0));
  const double trim = std::pow(10.0, plan.trim_db / 20.0);
  const long fade = std::lround(0.010 * loop.rate);
  Spread spread(0x9e3779b9u ^ static_cast<std::uint32_t>(plan.bpm * 1000.0));

  // All starts are fixed before any mixing, because a hat needs the start of a later hat to know
  // where it stops.
  std::vector<long> starts(hits.size());
  for (size_t i = 0; i < hits.size(); ++i) {
    const double jitter_s = 0.002 * spread.Next();
    // The shift is up to 2 ms either way; a hit on beat 0 could otherwise start before the buffer.
    starts[i] = std::max(0L, std::lround((hits[i].beat * seconds_per_beat + jitter_s) * loop.rate));
  }
  std::vector<long> onsets;
  for (size_t i = 0; i < hits.size(); ++i) {
    const KitInstrument& instrument = kit->Instrument(hits[i].instrument);
    const double velocity = std::clamp(hits[i].velocity + 0.03 * spread.Next(), 0.01, 1.0);
    const KitLayer& layer = instrument.LayerFor(velocity);
    const double gain = trim * velocity * layer.gain * instrument.gain;
    // The first channel's length serves for all, so a layer's channels must be equally long and at
    // least as many as the loop's.
    long length = static_cast<long>(layer.channels[0].size());
    long choke = length;  // the hit stops here, faded over `fade` frames
    if (IsHat(hits[i].instrument)) {
      for (size_t j = i + 1; j < hits.size(); ++j) {
        // Hits are sorted by beat, not by shifted start, so a hat that does not start later is
        // passed over and `choke` stays above zero.
        if (IsHat(hits[j].instrument) && starts[j] > starts[i]) {
          choke = starts[j] - starts[i];
          length = std::min(length, choke + fade);
          break;
        }
      }
    }
    for (size_t c = 0; c < loop.channels.size(); ++c) {
      std::vector<double>& out = loop.channels[c];
      const std::vector<double>& sample = layer.channels[c];
      for (long k = 0; k < length && starts[i] + k < static_cast<long>(frames); ++k) {
        // Full level up to `choke`, then a straight line down: at 44.1 kHz the fade is 441 frames,
        // and 220 frames in the factor is about 0.5. A hit that is not choked ends before this
        // applies.
        const double stop = k < choke ? 1.0 : 1.0 - static_cast<double>(k - choke) / fade;
        out[static_cast<size_t>(starts[i] + k)] += gain * stop * sample[static_cast<size_t>(k)];
      }
    }
    onsets.push_back(starts[i] + layer.onset);
  }
  if (plan.room) {
    // The generator runs on from channel to channel, so each would get its own pattern of taps.
    for (auto& channel : loop.channels) AddRoom(channel, loop.rate, spread);
  }
  // Time shifts and the layers' own onsets can put these out of order, and the merging below
  // compares neighbours.
  std::sort(onsets.begin(), onsets.end());
  const long together = std::lround(0.010 * loop.rate);
  for (long onset : onsets) {
    // The distance is taken from the last onset kept, not the last one seen: with a limit of 441
    // frames, onsets at 0, 300 and 600 leave 0 and 600.
    if (loop.onsets.empty() || onset - loop.onsets.back() > together) loop.onsets.push_back(onset);
  }
  return loop;
}

// Four bars each; beats count from 0 at the bar's downbeat.
std::vector<LoopPlan> Plans() {
  return {
      {"rock", "GMRockKit (Hydrogen), mono 44.1 kHz, 100 BPM, eighth hats, room added", "GMRockKit",
       {"Kick", "Snare", "Hat Closed", "Hat Open"}, 100.0, 4, -3.0, true,
       [](int bar, std::vector<Hit>& hits) {
         const double b = 4.0 * bar;
         for (int e = 0; e < 8; ++e) {
           // The open hat is the last hat of the loop, so nothing chokes it and it rings into the
           // tail.
           const bool open = bar == 3 && e == 7;
           hits.push_back({b + 0.5 * e, open ? "Hat Open" : "Hat Closed", open ? 0.7 : e % 2 == 0 ? 0.78 : 0.5});
         }
         hits.push_back({b + 0.0, "Kick", 0.92});
         hits.push_back({b + 2.0, "Kick", 0.85});
         hits.push_back({b + 2.5, "Kick", 0.72});
         if (bar % 2 == 1) hits.push_back({b + 1.5, "Kick", 0.6});
         hits.push_back({b + 1.0, "Snare", 0.95});
         hits.push_back({b + 3.0, "Snare", 0.95});
         if (bar == 1) hits.push_back({b + 3.75, "Snare", 0.22});
         if (bar == 3) {
           hits.push_back({b + 3.25, "Snare", 0.5});
           hits.push_back({b + 3.5, "Snare", 0.65});
           hits.push_back({b + 3.75, "Snare", 0.8});
         }
       }},
      {"ghost-quiet", "GMRockKit (Hydrogen), mono 44.1 kHz, 90 BPM, soft layers and ghost notes, tracked low",
       "GMRockKit", {"Kick", "Snare", "Hat Closed"}, 90.0, 4, -12.0, true,
       [](int bar, std::vector<Hit>& hits) {
         const double b = 4.0 * bar;
         for (int s = 0; s < 16; ++s) hits.push_back({b + 0.25 * s, "Hat Closed", s % 4 == 0 ? 0.3 : 0.16});
         hits.push_back({b + 0.0, "Kick", 0.35});
         hits.push_back({b + 2.5, "Kick", 0.3});
         hits.push_back({b + 1.0, "Snare", 0.45});
         hits.push_back({b + 3.0, "Snare", 0.45});
         for (double ghost : {0.75, 1.75, 2.25, 3.5}) hits.push_back({b + ghost, "Snare", 0.12});
       }},
      {"funk-stereo", "ForzeeStereo (Hydrogen), stereo 48 kHz, 96 BPM, sixteenth hats, ghost notes", "ForzeeStereo",
       {"Kick", "Snare (", "Hi-Hat Closed", "Hi-Hat Open"}, 96.0, 4, -3.0, false,
       [](int bar, std::vector<Hit>& hits) {
         const double b = 4.0 * bar;
         for (int s = 0; s < 16; ++s) {
           // The closed hat a sixteenth later chokes this one, after about 0.156 s at 96 BPM.
           const bool open = bar == 2 && s == 10;
           hits.push_back({b + 0.25 * s, open ? "Hi-Hat Open" : "Hi-Hat Closed",
                           open ? 0.6 : s % 2 == 0 ? 0.72 : 0.38});
         }
         hits.push_back({b + 0.0, "Kick", 0.95});
         hits.push_back({b + 0.75, "Kick", 0.7});
         hits.push_back({b + 2.5, "Kick", 0.85});
         if (bar % 2 == 1) hits.push_back({b + 2.75, "Kick", 0.6});
         hits.push_back({b + 1.0, "Snare (", 0.92});
         hits.push_back({b + 3.0, "Snare (", 0.92});
         for (double ghost : {1.75, 2.25, 3.25}) hits.push_back({b + ghost, "Snare (", 0.18});
       }},
      {"soft-stereo", "ForzeeStereo (Hydrogen), stereo 48 kHz, 80 BPM, softest layers only", "ForzeeStereo",
       {"Kick", "Snare (", "Hi-Hat Closed"}, 80.0, 4, -6.0, false,
       [](int bar, std::vector<Hit>& hits) {
         const double b = 4.0 * bar;
         for (int e = 0; e < 8; ++e) hits.push_back({b + 0.5 * e, "Hi-Hat Closed", e % 2 == 0 ? 0.3 : 0.15});
         hits.push_back({b + 0.0, "Kick", 0.18});
         hits.push_back({b + 2.25, "Kick", 0.15});
         hits.push_back({b + 1.0, "Snare (", 0.18});
         hits.push_back({b + 3.0, "Snare (", 0.18});
         hits.push_back({b + 3.75, "Snare (", 0.08});
       }},
  };
}

}  // namespace

// An unset or empty variable falls back to the system folder.
std::string DrumKitFolder() {
  const char* folder = std::getenv("BRINDLE_DRUMKITS");
  return folder && *folder ? folder : "/usr/share/hydrogen/data/drumkits";
}

// A loop that cannot be made adds a line to `missing` and the rest still follow, so the result may
// be shorter than the list of plans, or empty. `missing` must not be null.
std::vector<DrumLoop> MakeDrumLoops(const std::string& kit_folder, std::vector<std::string>* missing) {
  std::vector<DrumLoop> loops;
  for (const LoopPlan& plan : Plans()) {
    std::string error;
    if (std::optional<DrumLoop> loop = Play(plan, kit_folder, &error)) {
      loops.push_back(std::move(*loop));
    } else {
      missing->push_back(std::string(plan.name) + ": " + error);
    }
  }
  return loops;
}

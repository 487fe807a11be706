#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

// What an engineer listens for when a transient shaper works on drums, as numbers:
// the level of the attack (the first milliseconds of every hit), the level of the
// tail (what rings on after it), and the crest factor (peak over RMS) of the whole.
// Levels are mean squares over every channel, in dB; a shaper's effect is the
// difference from the unprocessed signal's levels. Header-only: the preset
// measurement program and the suite's preset checks use the same definitions.
namespace onset_levels {

using Channels = std::vector<std::vector<double>>;

// Windows after each onset, in milliseconds. Each window ends at the next onset at
// the latest, so that one hit's tail never holds the next hit's attack.
struct Windows {
  double attack_ms = 5.0;
  double tail_from_ms = 30.0;
  double tail_to_ms = 150.0;
};

struct Levels {
  double peak_db = 0.0;    // largest |x| of any channel, dBFS
  double rms_db = 0.0;     // of the whole signal
  double crest_db = 0.0;   // peak_db - rms_db
  double attack_db = 0.0;  // RMS over the attack windows
  double tail_db = 0.0;    // RMS over the tail windows
};

inline double PowerDecibels(double mean_square) { return 10.0 * std::log10(std::max(mean_square, 1e-30)); }

// `onsets` in frames, ascending.
inline Levels Measure(const Channels& x, const std::vector<long>& onsets, double rate, const Windows& w = {}) {
  Levels levels;
  const long frames = x.empty() ? 0 : static_cast<long>(x[0].size());
  double peak = 0.0, total = 0.0;
  for (const auto& channel : x) {
    for (double v : channel) {
      peak = std::max(peak, std::fabs(v));
      total += v * v;
    }
  }
  const double count = static_cast<double>(frames) * static_cast<double>(x.size());
  levels.peak_db = 20.0 * std::log10(std::max(peak, 1e-15));
  levels.rms_db = PowerDecibels(count > 0 ? total / count : 0.0);
  levels.crest_db = levels.peak_db - levels.rms_db;

  // Sum of squares and sample count over [onset + from, onset + to), cut at the next onset.
  const auto window = [&](double from_ms, double to_ms) {
    double sum = 0.0, n = 0.0;
    for (size_t i = 0; i < onsets.size(); ++i) {
      const long next = i + 1 < onsets.size() ? onsets[i + 1] : frames;
      const long begin = onsets[i] + std::lround(from_ms * rate / 1000.0);
      const long end = std::min({onsets[i] + std::lround(to_ms * rate / 1000.0), next, frames});
      for (const auto& channel : x) {
        for (long k = std::max(begin, 0L); k < end; ++k) sum += channel[static_cast<size_t>(k)] * channel[static_cast<size_t>(k)];
      }
      if (end > begin) n += static_cast<double>(end - begin) * static_cast<double>(x.size());
    }
    return PowerDecibels(n > 0 ? sum / n : 0.0);
  };
  levels.attack_db = window(0.0, w.attack_ms);
  levels.tail_db = window(w.tail_from_ms, w.tail_to_ms);
  return levels;
}

}  // namespace onset_levels

/*
 * Makes test audio, writes it, reads it back and measures it. Samples are interleaved doubles, so
 * a vector holds frames times channels values. Writing calls libsndfile directly, while reading
 * goes through the tool's AudioReader.
 */
#pragma once

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tools/brindle-split/AudioFile.h"

namespace split::testing {

// A steady tone per channel with a short bright click every quarter second:
// something with obvious transients over a sustained part.
inline std::vector<double> ClicksOverTone(int channels, int rate, double seconds) {
  const size_t frames = static_cast<size_t>(seconds * rate);
  std::vector<double> samples(frames * static_cast<size_t>(channels));
  for (size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / rate;
    const double since_click = std::fmod(t, 0.25);
    for (int c = 0; c < channels; ++c) {
      // Channels differ in pitch, 220 Hz then 330 Hz, so a mix-up between them can be noticed.
      const double tone = 0.2 * std::sin(6.283185307179586 * (220.0 + 110.0 * c) * t);
      // The click stops at 20 ms, after five decay times and 40 full cycles, so it ends near zero
      // without a jump of its own.
      const double click = since_click < 0.02
                               ? 0.6 * std::exp(-since_click / 0.004) *
                                     std::sin(6.283185307179586 * 2000.0 * since_click)
                               : 0.0;
      samples[i * channels + c] = tone + click;
    }
  }
  return samples;
}

// Writes `samples` with libsndfile's own conversion.
inline bool WriteSoundFile(const std::string& path, int format, int channels, int rate,
                           const std::vector<double>& samples) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = format;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (file == nullptr) return false;
  const sf_count_t frames = static_cast<sf_count_t>(samples.size()) / channels;
  const bool ok = sf_writef_double(file, samples.data(), frames) == frames;
  // Closing comes first in the condition so that a short write still releases the file.
  return sf_close(file) == 0 && ok;
}

struct SoundFile {
  SF_INFO info{};
  std::vector<double> samples;  // interleaved
};

inline SoundFile ReadSoundFile(const std::string& path) {
  AudioReader reader(path);
  SoundFile file;
  file.info = reader.Info();
  std::vector<double> chunk(4096 * static_cast<size_t>(reader.Channels()));
  // Read counts frames, not samples, hence the factor for channels; the last chunk may be short,
  // and zero or less ends the loop.
  for (int64_t n; (n = reader.Read(chunk.data(), 4096)) > 0;) {
    file.samples.insert(file.samples.end(), chunk.begin(), chunk.begin() + n * reader.Channels());
  }
  return file;
}

inline double PeakOf(const std::vector<double>& samples) {
  double peak = 0.0;
  for (double s : samples) peak = std::max(peak, std::fabs(s));
  return peak;
}

// A sum, not a mean, so it grows with length; compare signals of equal length.
inline double EnergyOf(const std::vector<double>& samples) {
  double energy = 0.0;
  for (double s : samples) energy += s * s;
  return energy;
}

}  // namespace split::testing

#include "tools/brindle-split/StemSamples.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>

#include "tools/brindle-split/AudioFile.h"

namespace split {

StemStorage::StemStorage(int format)
    : scale_(RawFullScaleFor(format)), single_((format & SF_FORMAT_SUBMASK) == SF_FORMAT_FLOAT) {}

void StemStorage::Fit(const double* input, double* transient, double* sustain,
                      int64_t frames) const {
  if (scale_ <= 0.0) return;
  const double step = 1.0 / scale_;
  const double lowest = -scale_;
  const double highest = scale_ - 1.0;
  for (int64_t i = 0; i < frames; ++i) {
    // Steps are powers of two, so these are exact in double.
    const double in = std::clamp(std::nearbyint(input[i] * scale_), lowest, highest);
    const double held = std::clamp(std::nearbyint(sustain[i] * scale_), lowest, highest);
    sustain[i] = held * step;
    transient[i] = std::clamp(in - held, lowest, highest) * step;
  }
}

double StemStorage::Stored(double value) const {
  if (single_) return static_cast<double>(static_cast<float>(value));
  return value;
}

void StemStatistics::Add(const StemStorage& storage, const double* input, const double* transient,
                         const double* sustain, int64_t frames) {
  for (int64_t i = 0; i < frames; ++i) {
    const double t = storage.Stored(transient[i]);
    const double s = storage.Stored(sustain[i]);
    transient_peak = std::max(transient_peak, std::fabs(t));
    sustain_peak = std::max(sustain_peak, std::fabs(s));
    transient_energy += t * t;
    sustain_energy += s * s;
    largest_sum_error = std::max(largest_sum_error, std::fabs(input[i] - (t + s)));
  }
  samples += frames;
}

void StemStatistics::Merge(const StemStatistics& other) {
  samples += other.samples;
  transient_peak = std::max(transient_peak, other.transient_peak);
  sustain_peak = std::max(sustain_peak, other.sustain_peak);
  transient_energy += other.transient_energy;
  sustain_energy += other.sustain_energy;
  largest_sum_error = std::max(largest_sum_error, other.largest_sum_error);
}

double StemStatistics::TransientRms() const {
  return samples > 0 ? std::sqrt(transient_energy / static_cast<double>(samples)) : 0.0;
}

double StemStatistics::SustainRms() const {
  return samples > 0 ? std::sqrt(sustain_energy / static_cast<double>(samples)) : 0.0;
}

}  // namespace split

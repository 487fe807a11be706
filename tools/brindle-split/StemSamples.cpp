/*
 * Turns an exact two-way split into the values the stem files will hold and measures those values.
 * For integer formats Fit has to run on a block before StemStatistics::Add sees it, because Add
 * applies only the narrowing to 32-bit float itself. The statistics keep sums of squares rather
 * than averages, so partial results can be merged in any grouping before the RMS is taken.
 */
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
  // The grid has one step more below zero than above: with a scale of 32768 it runs from -32768 to
  // 32767, so an input of 1.0 becomes 32767.
  const double highest = scale_ - 1.0;
  for (int64_t i = 0; i < frames; ++i) {
    // Steps are powers of two, so these are exact in double.
    const double in = std::clamp(std::nearbyint(input[i] * scale_), lowest, highest);
    const double held = std::clamp(std::nearbyint(sustain[i] * scale_), lowest, highest);
    sustain[i] = held * step;
    // Subtracting whole steps keeps the sum exact. With a scale of 32768, an input of 0.5 is step
    // 16384 and a sustain of 0.30001 rounds to 9831, which leaves 6553 for the transient.
    transient[i] = std::clamp(in - held, lowest, highest) * step;
  }
}

double StemStorage::Stored(double value) const {
  if (single_) return static_cast<double>(static_cast<float>(value));
  return value;
}

namespace {

// The loop for one way of storing, with the sums in locals.
template <bool kSingle>
void AddStored(StemStatistics& into, const double* input, const double* transient,
               const double* sustain, int64_t frames) {
  double transient_peak = into.transient_peak;
  double sustain_peak = into.sustain_peak;
  double transient_energy = 0.0;
  double sustain_energy = 0.0;
  double largest_error = into.largest_sum_error;
  for (int64_t i = 0; i < frames; ++i) {
    // The same narrowing as Stored, but chosen at compile time so that the loop has no branch per
    // sample.
    const double t = kSingle ? static_cast<double>(static_cast<float>(transient[i])) : transient[i];
    const double s = kSingle ? static_cast<double>(static_cast<float>(sustain[i])) : sustain[i];
    transient_peak = std::max(transient_peak, std::fabs(t));
    sustain_peak = std::max(sustain_peak, std::fabs(s));
    transient_energy += t * t;
    sustain_energy += s * s;
    // Measured after narrowing, so for 32-bit floats it includes the rounding of both stems.
    largest_error = std::max(largest_error, std::fabs(input[i] - (t + s)));
  }
  into.transient_peak = transient_peak;
  into.sustain_peak = sustain_peak;
  into.transient_energy += transient_energy;
  into.sustain_energy += sustain_energy;
  into.largest_sum_error = largest_error;
  into.samples += frames;
}

}  // namespace

void StemStatistics::Add(const StemStorage& storage, const double* input, const double* transient,
                         const double* sustain, int64_t frames) {
  if (storage.Single()) {
    AddStored<true>(*this, input, transient, sustain, frames);
  } else {
    AddStored<false>(*this, input, transient, sustain, frames);
  }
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
  // Without samples the answer is 0, not the NaN of 0/0.
  return samples > 0 ? std::sqrt(transient_energy / static_cast<double>(samples)) : 0.0;
}

double StemStatistics::SustainRms() const {
  return samples > 0 ? std::sqrt(sustain_energy / static_cast<double>(samples)) : 0.0;
}

}  // namespace split

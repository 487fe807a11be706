#include "tools/brindle-split/StemSamples.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>

#include "tools/brindle-split/AudioFile.h"
#include "tools/brindle-split/StemFormat.h"

namespace split {

void ClipTally::Merge(const ClipTally& other) {
  if (other.count == 0) return;
  if (count == 0 || other.first_frame < first_frame ||
      (other.first_frame == first_frame && other.first_channel < first_channel)) {
    first_frame = other.first_frame;
    first_channel = other.first_channel;
  }
  count += other.count;
}

DitherNoise::DitherNoise(int channel)
    : state_(0x9e3779b97f4a7c15ull * static_cast<uint64_t>(channel + 1)) {}

double DitherNoise::Uniform() {
  // xorshift64*: fast, and the same on every machine.
  state_ ^= state_ >> 12;
  state_ ^= state_ << 25;
  state_ ^= state_ >> 27;
  return static_cast<double>((state_ * 0x2545f4914f6cdd1dull) >> 11) * 0x1.0p-53;
}

double DitherNoise::Next() { return Uniform() - Uniform(); }

StemStorage::StemStorage(int format, bool dither)
    : scale_(RawFullScaleFor(format)),
      single_((format & SF_FORMAT_SUBMASK) == SF_FORMAT_FLOAT),
      bounded_(!HoldsExactSamples(format)),
      dither_(dither && scale_ > 0.0) {}

namespace {

// The grid's loop, with or without dither; the clips counted per sample.
template <bool kDither>
void FitToGrid(double scale, const double* input, double* transient, double* sustain,
               int64_t frames, int64_t first_frame, int channel, ClipTally& clipped,
               DitherNoise& noise) {
  const double step = 1.0 / scale;
  const double lowest = -scale;
  const double highest = scale - 1.0;
  int64_t clips = 0;
  for (int64_t i = 0; i < frames; ++i) {
    // Steps are powers of two, so these are exact in double.
    double in_scaled = input[i] * scale;
    double held_scaled = sustain[i] * scale;
    if constexpr (kDither) {
      in_scaled += noise.Next();
      held_scaled += noise.Next();
    }
    const double in_rounded = std::nearbyint(in_scaled);
    const double held_rounded = std::nearbyint(held_scaled);
    const double in = std::clamp(in_rounded, lowest, highest);
    const double held = std::clamp(held_rounded, lowest, highest);
    const double rest = std::clamp(in - held, lowest, highest);
    const bool clip = in != in_rounded || held != held_rounded || rest != in - held;
    if (clip && clips++ == 0 && clipped.count == 0) {
      clipped.first_frame = first_frame + i;
      clipped.first_channel = channel;
    }
    sustain[i] = held * step;
    transient[i] = rest * step;
  }
  clipped.count += clips;
}

}  // namespace

void StemStorage::Fit(const double* input, double* transient, double* sustain, int64_t frames,
                      int64_t first_frame, int channel, ClipTally& clipped,
                      DitherNoise& noise) const {
  if (bounded_) {
    // A lossy codec keeps nothing beyond full scale; the samples go as they are.
    for (int64_t i = 0; i < frames; ++i) {
      if ((std::fabs(transient[i]) > 1.0 || std::fabs(sustain[i]) > 1.0) && clipped.count++ == 0) {
        clipped.first_frame = first_frame + i;
        clipped.first_channel = channel;
      }
    }
    return;
  }
  if (scale_ <= 0.0) return;
  if (dither_) {
    FitToGrid<true>(scale_, input, transient, sustain, frames, first_frame, channel, clipped, noise);
  } else {
    FitToGrid<false>(scale_, input, transient, sustain, frames, first_frame, channel, clipped, noise);
  }
}

void StemStorage::FitShaped(double* shaped, int64_t frames, int64_t first_frame, int channel,
                            ClipTally& clipped, DitherNoise& noise) const {
  if (scale_ <= 0.0) return;
  const double step = 1.0 / scale_;
  const double lowest = -scale_;
  const double highest = scale_ - 1.0;
  for (int64_t i = 0; i < frames; ++i) {
    double scaled = shaped[i] * scale_;
    if (dither_) scaled += noise.Next();
    const double rounded = std::nearbyint(scaled);
    const double held = std::clamp(rounded, lowest, highest);
    if (held != rounded && clipped.count++ == 0) {
      clipped.first_frame = first_frame + i;
      clipped.first_channel = channel;
    }
    shaped[i] = held * step;
  }
}

double StemStorage::Stored(double value) const {
  if (single_) return static_cast<double>(static_cast<float>(value));
  return value;
}

namespace {

// The loop for one way of storing and one count of outputs, with the sums in locals.
template <bool kSingle, int kParts>
void AddStored(StemStatistics& into, const double* input, const double* const* outputs,
               int64_t frames) {
  const auto stored = [](double value) {
    return kSingle ? static_cast<double>(static_cast<float>(value)) : value;
  };
  double peak[kParts];
  double energy[kParts];
  for (int p = 0; p < kParts; ++p) {
    peak[p] = into.peak[static_cast<size_t>(p)];
    energy[p] = 0.0;
  }
  double largest_error = into.largest_sum_error;
  for (int64_t i = 0; i < frames; ++i) {
    double sum = 0.0;
    for (int p = 0; p < kParts; ++p) {
      const double value = stored(outputs[p][i]);
      peak[p] = std::max(peak[p], std::fabs(value));
      energy[p] += value * value;
      sum += value;
    }
    largest_error = std::max(largest_error, std::fabs(input[i] - sum));
  }
  for (int p = 0; p < kParts; ++p) {
    into.peak[static_cast<size_t>(p)] = peak[p];
    into.energy[static_cast<size_t>(p)] += energy[p];
  }
  into.largest_sum_error = largest_error;
  into.samples += frames;
}

}  // namespace

void StemStatistics::Add(const StemStorage& storage, const double* input,
                         const double* const* outputs, int parts, int64_t frames) {
  if (parts == 1) {
    storage.Single() ? AddStored<true, 1>(*this, input, outputs, frames)
                     : AddStored<false, 1>(*this, input, outputs, frames);
  } else {
    storage.Single() ? AddStored<true, 2>(*this, input, outputs, frames)
                     : AddStored<false, 2>(*this, input, outputs, frames);
  }
}

void StemStatistics::Merge(const StemStatistics& other) {
  samples += other.samples;
  for (size_t p = 0; p < peak.size(); ++p) {
    peak[p] = std::max(peak[p], other.peak[p]);
    energy[p] += other.energy[p];
  }
  largest_sum_error = std::max(largest_sum_error, other.largest_sum_error);
}

double StemStatistics::Rms(int part) const {
  return samples > 0 ? std::sqrt(energy[static_cast<size_t>(part)] / static_cast<double>(samples))
                     : 0.0;
}

}  // namespace split

#include "tools/brindle-split/StemSamples.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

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

// std::nearbyint in the default rounding mode (to nearest, ties to even) for
// the values a grid holds, without a call into the maths library: below 2^52
// adding and taking away 2^52 rounds the magnitude exactly, and the sign (of
// a zero too) is the value's own. From 2^52 on the answer is not the value
// but is still beyond 2^52, and so beyond every grid's ends (at most 2^31)
// as the value is: held there, and counted, just the same. NaN stays NaN.
// No branch, so that the loops below vectorise.
inline double RoundForGrid(double value) {
  constexpr double kTwo52 = 4503599627370496.0;
  return std::copysign((std::fabs(value) + kTwo52) - kTwo52, value);
}

// std::clamp for a grid's ends, written out (the same answers, NaN and signed
// zeros included).
inline double Hold(double value, double lowest, double highest) {
  value = value < lowest ? lowest : value;
  return highest < value ? highest : value;
}

// One sample on the grid (the steps scaled to whole numbers): the sustain
// rounded, the transient the rounded input minus it, both held at the ends;
// answers 1 where anything was held or is not a number, else 0.
inline double FitScaled(double in_scaled, double held_scaled, double lowest, double highest,
                        double& held, double& rest) {
  const double in_rounded = RoundForGrid(in_scaled);
  const double held_rounded = RoundForGrid(held_scaled);
  const double in = Hold(in_rounded, lowest, highest);
  held = Hold(held_rounded, lowest, highest);
  rest = Hold(in - held, lowest, highest);
  return in != in_rounded || held != held_rounded || rest != in - held ? 1.0 : 0.0;
}

// With dither: the noise is drawn in order, two values per sample.
void FitToGridDithered(double scale, const double* input, double* transient, double* sustain,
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
    in_scaled += noise.Next();
    held_scaled += noise.Next();
    double held, rest;
    const bool clip = FitScaled(in_scaled, held_scaled, lowest, highest, held, rest) != 0.0;
    if (clip && clips++ == 0 && clipped.count == 0) {
      clipped.first_frame = first_frame + i;
      clipped.first_channel = channel;
    }
    sustain[i] = held * step;
    transient[i] = rest * step;
  }
  clipped.count += clips;
}

// Two lanes of doubles, and the masks their comparisons give (GCC's and
// Clang's generic vectors: SIMD where the target has it, pairs of scalars where not).
typedef double Doubles2 __attribute__((vector_size(16)));
typedef int64_t Masks2 __attribute__((vector_size(16)));

// FitScaled on two samples at once, the same arithmetic lane by lane: the
// rounding's sign from the value's sign bit, the holding by comparisons;
// answers each lane's clip as a mask of all ones.
inline Masks2 FitScaled2(Doubles2 in_scaled, Doubles2 held_scaled, Doubles2 lowest,
                         Doubles2 highest, Doubles2& held, Doubles2& rest) {
  const Masks2 sign = {INT64_MIN, INT64_MIN};
  const Doubles2 two52 = {4503599627370496.0, 4503599627370496.0};
  // A cast between vector types of one size keeps the bits.
  const auto round = [&](Doubles2 value) {
    const Masks2 bits = (Masks2)value;
    const Doubles2 magnitude = (Doubles2)(bits & ~sign);
    const Doubles2 rounded = (magnitude + two52) - two52;
    return (Doubles2)((Masks2)rounded | (bits & sign));
  };
  // Lane by lane, a where the mask is set, else b: in bits, which every
  // target's vectors do as such.
  const auto select = [](Masks2 mask, Doubles2 a, Doubles2 b) {
    return (Doubles2)(((Masks2)a & mask) | ((Masks2)b & ~mask));
  };
  const auto hold = [&](Doubles2 value) {
    value = select(value < lowest, lowest, value);
    return select(highest < value, highest, value);
  };
  const Doubles2 in_rounded = round(in_scaled);
  const Doubles2 held_rounded = round(held_scaled);
  const Doubles2 in = hold(in_rounded);
  held = hold(held_rounded);
  rest = hold(in - held);
  return (in != in_rounded) | (held != held_rounded) | (rest != in - held);
}

// Without: two samples at a time without branches, straight into the
// arrays; the rare pair with a clip is counted on its own, and the first of
// the channel's clips noted.
void FitToGrid(double scale, const double* input, double* transient, double* sustain,
               int64_t frames, int64_t first_frame, int channel, ClipTally& clipped) {
  const double step = 1.0 / scale;
  const double lowest = -scale;
  const double highest = scale - 1.0;
  const Doubles2 scale2 = {scale, scale};
  const Doubles2 step2 = {step, step};
  const Doubles2 lowest2 = {lowest, lowest};
  const Doubles2 highest2 = {highest, highest};
  const bool none_before = clipped.count == 0;
  int64_t clips = 0;
  const auto note = [&](int64_t i) {
    if (clips++ == 0 && none_before) {
      clipped.first_frame = first_frame + i;
      clipped.first_channel = channel;
    }
  };
  int64_t i = 0;
  for (; i + 2 <= frames; i += 2) {
    Doubles2 in, held_in, held, rest;
    std::memcpy(&in, input + i, sizeof in);
    std::memcpy(&held_in, sustain + i, sizeof held_in);
    const Masks2 clip = FitScaled2(in * scale2, held_in * scale2, lowest2, highest2, held, rest);
    held *= step2;
    rest *= step2;
    std::memcpy(sustain + i, &held, sizeof held);
    std::memcpy(transient + i, &rest, sizeof rest);
    if (__builtin_expect((clip[0] | clip[1]) != 0, 0)) {
      if (clip[0] != 0) note(i);
      if (clip[1] != 0) note(i + 1);
    }
  }
  for (; i < frames; ++i) {
    double held, rest;
    if (FitScaled(input[i] * scale, sustain[i] * scale, lowest, highest, held, rest) != 0.0) note(i);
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
    FitToGridDithered(scale_, input, transient, sustain, frames, first_frame, channel, clipped, noise);
  } else {
    FitToGrid(scale_, input, transient, sustain, frames, first_frame, channel, clipped);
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
    const double rounded = RoundForGrid(scaled);
    const double held = Hold(rounded, lowest, highest);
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

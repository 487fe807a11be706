#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace split {

// Samples beyond full scale of a stem format that cannot hold them: held at
// the ends of an integer grid, or sent beyond them to a lossy codec.
struct ClipTally {
  int64_t count = 0;
  int64_t first_frame = -1;
  int first_channel = -1;

  // Adds another channel's tally: the counts, and the earlier first clip.
  void Merge(const ClipTally& other);
};

// One channel's TPDF dither: two uniform values a step wide, summed, for each
// sample rounded; seeded by the channel so that a run gives the same bytes.
class DitherNoise {
 public:
  explicit DitherNoise(int channel = 0);
  // From -1 to 1 (in steps of the grid), triangular.
  double Next();

 private:
  double Uniform();
  uint64_t state_;
};

// How a stem file stores its samples: on the integer grid of its bit depth, as
// 32-bit floats, or as doubles (also the codecs that take any value).
class StemStorage {
 public:
  // `format`: the libsndfile format of the stem files. `dither`: requantising
  // to a coarser grid than the input's adds TPDF dither (DitherNoise).
  explicit StemStorage(int format, bool dither = false);

  // Turns one channel's exact split into what the files will hold, in place.
  // On an integer grid the sustain is rounded to nearest and the transient is
  // the input (on the same grid) minus that, so that the stored stems add up to
  // the stored input sample for sample, each within one step of the exact
  // split. Floating-point stems are left as they are. Samples the format
  // cannot hold (beyond full scale of a grid or of a lossy codec) are counted
  // in `clipped`, where `first_frame` is the block's position in the file;
  // `noise` is the channel's dither (used when the storage dithers).
  void Fit(const double* input, double* transient, double* sustain, int64_t frames,
           int64_t first_frame, int channel, ClipTally& clipped, DitherNoise& noise) const;

  // The same for one channel of a shaped signal: rounded to nearest on an
  // integer grid (dithered as Fit is), and held at its ends (counted in `clipped`; `first_frame` is
  // the block's position in the file).
  void FitShaped(double* shaped, int64_t frames, int64_t first_frame, int channel,
                 ClipTally& clipped, DitherNoise& noise) const;

  // The value the file will hold for `value` (after Fit, for integer grids).
  double Stored(double value) const;

  bool OnIntegerGrid() const { return scale_ > 0.0; }
  bool Single() const { return single_; }
  // A lossy codec: what it is sent beyond full scale is not kept.
  bool Bounded() const { return bounded_; }

 private:
  double scale_ = 0.0;     // steps per unit; 0 for floating-point storage
  bool single_ = false;    // 32-bit float
  bool bounded_ = false;   // a lossy codec
  bool dither_ = false;
};

// Peak and RMS of each output (the transient and the sustain stem, or the one
// shaped signal) and the largest error of their sum against the input, as the
// files store them; gathered per channel, merged at the end. For a shaped
// signal the "sum error" is how far it strays from the input.
struct StemStatistics {
  static constexpr int kMaximumParts = 2;

  int64_t samples = 0;
  std::array<double, kMaximumParts> peak{};
  std::array<double, kMaximumParts> energy{};
  double largest_sum_error = 0.0;

  // `outputs`: `parts` arrays of `frames` samples.
  void Add(const StemStorage& storage, const double* input, const double* const* outputs,
           int parts, int64_t frames);
  void Merge(const StemStatistics& other);
  double Rms(int part) const;
};

}  // namespace split

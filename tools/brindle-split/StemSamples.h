#pragma once

#include <cstdint>
#include <vector>

namespace split {

// How a stem file stores its samples: on the integer grid of its bit depth, as
// 32-bit floats, or as doubles (also the codecs that take any value).
class StemStorage {
 public:
  // `format`: the libsndfile format of the stem files.
  explicit StemStorage(int format);

  // Turns one channel's exact split into what the files will hold, in place.
  // On an integer grid the sustain is rounded to nearest and the transient is
  // the input (on the same grid) minus that, so that the stored stems add up to
  // the stored input sample for sample, each within one step of the exact
  // split. Floating-point stems are left as they are.
  void Fit(const double* input, double* transient, double* sustain, int64_t frames) const;

  // The value the file will hold for `value` (after Fit, for integer grids).
  double Stored(double value) const;

  bool OnIntegerGrid() const { return scale_ > 0.0; }
  bool Single() const { return single_; }

 private:
  double scale_ = 0.0;     // steps per unit; 0 for floating-point storage
  bool single_ = false;    // 32-bit float
};

// Peak and RMS of both stems and the largest error of their sum against the
// input, as the files store them; gathered per channel, merged at the end.
struct StemStatistics {
  int64_t samples = 0;
  double transient_peak = 0.0;
  double sustain_peak = 0.0;
  double transient_energy = 0.0;
  double sustain_energy = 0.0;
  double largest_sum_error = 0.0;

  void Add(const StemStorage& storage, const double* input, const double* transient,
           const double* sustain, int64_t frames);
  void Merge(const StemStatistics& other);
  double TransientRms() const;
  double SustainRms() const;
};

}  // namespace split

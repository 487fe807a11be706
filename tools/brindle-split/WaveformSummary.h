#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace split {

struct MinMax {
  double minimum = 0.0;
  double maximum = 0.0;
  bool empty = true;

  void Add(double value) {
    if (empty) {
      minimum = maximum = value;
      empty = false;
    } else {
      if (value < minimum) minimum = value;
      if (value > maximum) maximum = value;
    }
  }
  void Add(const MinMax& other) {
    if (other.empty) return;
    Add(other.minimum);
    Add(other.maximum);
  }
};

// The minimum and maximum of a signal over stretches of time, gathered while
// streaming, in bounded memory: it keeps at most `max_buckets` buckets and
// doubles their length (merging neighbours) when they run out. Every channel
// of a frame counts into the same bucket.
class WaveformSummary {
 public:
  explicit WaveformSummary(size_t max_buckets = 16384);

  void Add(const double* interleaved, int64_t frames, int channels);
  // Only `channel` of the interleaved frames.
  void AddChannel(const double* interleaved, int64_t frames, int channels, int channel);

  int64_t Frames() const { return frames_; }
  int64_t FramesPerBucket() const { return bucket_frames_; }
  const std::vector<MinMax>& Buckets() const { return buckets_; }

  // Minimum and maximum for `columns` equal stretches of the whole signal
  // (fewer when there are fewer frames than columns).
  std::vector<MinMax> Columns(int columns) const;

  // The largest magnitude seen.
  double Peak() const;

 private:
  void MergePairs();
  // `width` samples a frame from `first`, frames `stride` samples apart.
  void AddStrided(const double* first, int64_t frames, int stride, int width);

  size_t max_buckets_;
  int64_t bucket_frames_ = 1;
  int64_t frames_ = 0;
  int64_t frames_in_last_ = 0;  // of the last bucket
  std::vector<MinMax> buckets_;
};

}  // namespace split

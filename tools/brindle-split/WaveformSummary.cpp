/*
 * Condenses a stream of frames into a bounded list of minimum and maximum buckets. Add and
 * AddChannel both lead to AddStrided, which fills the last bucket and calls MergePairs when it
 * needs another and the list is full. Each call continues in time where the previous one stopped,
 * so one object follows one signal. Every bucket but the last is full, which lets Columns find
 * buckets by division.
 */
#include "tools/brindle-split/WaveformSummary.h"

#include <algorithm>
#include <cmath>

namespace split {

// Clearing the lowest bit makes the limit even, as MergePairs needs, and 2 is the least: 5 becomes
// 4, and 1 becomes 2.
WaveformSummary::WaveformSummary(size_t max_buckets)
    : max_buckets_(std::max<size_t>(2, max_buckets & ~static_cast<size_t>(1))) {
  buckets_.reserve(max_buckets_);
}

void WaveformSummary::MergePairs() {
  // Only called when every bucket is full, and the count is even.
  const size_t half = buckets_.size() / 2;
  // Merging in place works because the write position i never overtakes the read position 2 * i.
  for (size_t i = 0; i < half; ++i) {
    MinMax merged = buckets_[2 * i];
    merged.Add(buckets_[2 * i + 1]);
    buckets_[i] = merged;
  }
  buckets_.resize(half);
  bucket_frames_ *= 2;
  // The last merged bucket is full at the new length, so the caller must append a fresh one.
  frames_in_last_ = bucket_frames_;
}

void WaveformSummary::Add(const double* interleaved, int64_t frames, int channels) {
  if (channels <= 0) return;
  AddStrided(interleaved, frames, channels, channels);
}

void WaveformSummary::AddChannel(const double* interleaved, int64_t frames, int channels,
                                 int channel) {
  if (channel < 0 || channel >= channels) return;
  AddStrided(interleaved + channel, frames, channels, 1);
}

void WaveformSummary::AddStrided(const double* first, int64_t frames, int stride, int width) {
  if (frames <= 0) return;
  int64_t frame = 0;
  while (frame < frames) {
    // A bucket is opened only when a frame is waiting for it, so no empty one trails the list.
    if (buckets_.empty() || frames_in_last_ == bucket_frames_) {
      if (buckets_.size() == max_buckets_) MergePairs();
      buckets_.emplace_back();
      frames_in_last_ = 0;
    }
    MinMax& bucket = buckets_.back();
    const int64_t take = std::min(frames - frame, bucket_frames_ - frames_in_last_);
    const double* samples = first + frame * stride;
    double low = samples[0];
    double high = samples[0];
    for (int64_t f = 0; f < take; ++f) {
      for (int c = 0; c < width; ++c) {
        const double value = samples[f * stride + c];
        low = std::min(low, value);
        high = std::max(high, value);
      }
    }
    bucket.Add(low);
    bucket.Add(high);
    frame += take;
    frames_in_last_ += take;
    frames_ += take;
  }
}

std::vector<MinMax> WaveformSummary::Columns(int columns) const {
  std::vector<MinMax> result;
  if (frames_ == 0 || columns <= 0) return result;
  const int64_t count = std::min<int64_t>(columns, frames_);
  result.resize(static_cast<size_t>(count));
  for (int64_t c = 0; c < count; ++c) {
    // Integer bounds leave no gap or overlap: 10 frames in 4 columns start at 0, 2, 5 and 7. As
    // there are never more columns than frames, each gets at least one.
    const int64_t first_frame = c * frames_ / count;
    const int64_t end_frame = (c + 1) * frames_ / count;  // exclusive, > first_frame
    const int64_t first_bucket = first_frame / bucket_frames_;
    const int64_t last_bucket = (end_frame - 1) / bucket_frames_;
    // A bucket that straddles a column boundary counts in both columns, so a peak may show in its
    // neighbour too.
    for (int64_t b = first_bucket; b <= last_bucket; ++b) {
      result[static_cast<size_t>(c)].Add(buckets_[static_cast<size_t>(b)]);
    }
  }
  return result;
}

double WaveformSummary::Peak() const {
  double peak = 0.0;
  for (const MinMax& bucket : buckets_) {
    if (bucket.empty) continue;
    peak = std::max({peak, std::fabs(bucket.minimum), std::fabs(bucket.maximum)});
  }
  return peak;
}

}  // namespace split

#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#include "effect/BlockSummary.h"
#include "effect/BrindleMeters.h"
#include "framework/plug/PluginDescription.h"
#include "framework/plug/SummaryRing.h"

// What an effect of the family hands to its display and its meters. After every
// block the effect publishes the block's summary: the feed stamps it with its place
// in the stream, pushes it into a ring for the editor to drain at its frame rate,
// and moves the meters (peak levels falling by kMeterFallDecibelsPerSecond). The
// feed belongs to the effect, so it runs whether an editor is open or not, and an
// editor closed and opened again finds it where it was.
//
// Measuring a block costs a few passes over its samples, so an effect measures
// only while someone looks (Wanted): while a display watches (between AddWatcher
// and RemoveWatcher), and once a host has read the meters. A block nobody looks at
// is only counted (PassOver), so that the stream's sample count stays whole.
//
// The ring is made by the first display that watches or asks for it (on the
// interface thread), so that an instance no display ever watches (an LV2 DSP
// instance, whose UI runs an instance of its own) does not hold one; until then
// blocks are measured for the meters only.
//
// Threads: SetSampleRate, Wanted, Publish, PassOver and ReadMeters by the holder of
// the processing lock (the audio thread while processing is on: none of them
// allocates, waits or calls the system); AddWatcher, RemoveWatcher, Ring and the
// ring's reading side by the interface thread (the editor).
class DisplayFeed {
 public:
  // About 0.7 s of 32-frame blocks at 48 kHz: far more than an editor's frame.
  static constexpr int kRingCapacity = 1024;

  explicit DisplayFeed(double sample_rate);
  DisplayFeed(const DisplayFeed&) = delete;
  DisplayFeed& operator=(const DisplayFeed&) = delete;

  // A new rate, and the meters back at their floor (a restarted stream).
  void SetSampleRate(double sample_rate);
  // Whether the next block should be measured and published.
  bool Wanted() const { return meters_read_ || watchers_.load(std::memory_order_relaxed) > 0; }
  // `summary` with its frames, channels and peaks; the feed fills in the rest.
  // Empty blocks are not published.
  void Publish(BlockSummary summary);
  // Levels in dB of `meters` (by their IDs), as measured elsewhere (an LV2 UI's
  // instance showing its DSP instance's meter ports), published as the summary of
  // `frames` samples of `channel_count` channels: each part's peak is its meter's
  // level, a meter at its minimum is silence; the detector and the gain are unknown
  // (none and 1).
  void PublishLevels(plug::Table<plug::MeterDescription> meters, const double* decibels, int frames,
                     int channel_count);
  // A block of `frames` that nobody looked at.
  void PassOver(int frames) { samples_ += frames > 0 ? static_cast<std::uint64_t>(frames) : 0; }
  // Each meter of `meters` (by its ID) in dB, clamped into its range. From the
  // first call on, every block is measured.
  void ReadMeters(plug::Table<plug::MeterDescription> meters, double* values);
  // A display that starts or stops draining the ring.
  void AddWatcher() {
    Ring();
    watchers_.fetch_add(1, std::memory_order_relaxed);
  }
  void RemoveWatcher() { watchers_.fetch_sub(1, std::memory_order_relaxed); }
  // A meter's linear level now.
  float Level(MeteredPart part, int channel) const {
    return levels_[static_cast<size_t>(part)][static_cast<size_t>(channel)];
  }
  std::uint64_t SamplesPublished() const { return samples_; }

  // Made on the first call.
  plug::SummaryRing<BlockSummary>& Ring();
  bool HasRing() const { return ring_ != nullptr; }  // interface thread

 private:
  std::unique_ptr<plug::SummaryRing<BlockSummary>> ring_;  // the interface thread's
  std::atomic<plug::SummaryRing<BlockSummary>*> pushed_to_{nullptr};  // the same, for Publish
  double sample_rate_ = 0.0;
  double log_fall_per_sample_ = 0.0;  // natural logarithm of the meters' fall per sample
  int fall_frames_ = 0;               // the block length `fall_` is the fall over
  float fall_ = 1.0f;
  std::uint64_t samples_ = 0;
  bool meters_read_ = false;
  std::atomic<int> watchers_{0};
  std::array<std::array<float, BlockSummary::kMaxChannels>, kMeteredParts> levels_{};
};

// An effect with a feed: how its editor finds it. Threads as DisplayFeed's.
class FeedsDisplay {
 public:
  virtual DisplayFeed& Feed() = 0;

 protected:
  ~FeedsDisplay() = default;
};

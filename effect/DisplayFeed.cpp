/*
 * Turns block summaries into a numbered stream for the display and into falling peak levels for
 * the meters. Publish does both: it stamps the summary with the running sample count, pushes it if
 * a ring exists, then moves the levels. Levels that arrive in decibels are converted back to peaks
 * and take the same path.
 */
#include "effect/DisplayFeed.h"

#include <algorithm>
#include <cmath>

namespace {

// An infinite level would never fall. From this cap a meter is back at its +6 dB ceiling after 114
// dB, or 5.7 s.
constexpr float kLoudest = 1e6f;  // +120 dB

}  // namespace

DisplayFeed::DisplayFeed(double sample_rate) { SetSampleRate(sample_rate); }

plug::SummaryRing<BlockSummary>& DisplayFeed::Ring() {
  if (ring_ == nullptr) {
    ring_ = std::make_unique<plug::SummaryRing<BlockSummary>>(kRingCapacity);
    // The release pairs with the acquire in Publish, so the audio thread sees either no ring or a
    // finished one.
    pushed_to_.store(ring_.get(), std::memory_order_release);
  }
  return *ring_;
}

void DisplayFeed::SetSampleRate(double sample_rate) {
  sample_rate_ = sample_rate > 0.0 ? sample_rate : 1.0;
  // At 48 kHz this is about -0.000048, so 480 frames multiply a level by 0.977, a fall of 0.2 dB.
  log_fall_per_sample_ = -kMeterFallDecibelsPerSecond / 20.0 * std::log(10.0) / sample_rate_;
  // Publish turns away blocks of 0 frames, so the next one it takes works out its fall at the new
  // rate.
  fall_frames_ = 0;
  for (auto& part : levels_) part.fill(0.0f);
}

void DisplayFeed::Publish(BlockSummary summary) {
  if (summary.frames <= 0) return;
  summary.first_sample = samples_;
  summary.sample_rate = static_cast<float>(sample_rate_);
  samples_ += static_cast<std::uint64_t>(summary.frames);
  if (plug::SummaryRing<BlockSummary>* ring = pushed_to_.load(std::memory_order_acquire)) ring->Push(summary);

  // Hosts keep to one block size: the fall over a block is worked out once for it.
  if (summary.frames != fall_frames_) {
    fall_frames_ = summary.frames;
    fall_ = static_cast<float>(std::exp(log_fall_per_sample_ * summary.frames));
  }
  const float fall = fall_;
  const int channels = std::clamp(summary.channel_count, 0, BlockSummary::kMaxChannels);
  for (int c = 0; c < channels; ++c) {
    const ChannelPeaks& peaks = summary.channels[static_cast<size_t>(c)];
    // In MeteredPart's order, since the part's number indexes both this array and the levels.
    const float now[kMeteredParts] = {peaks.input, peaks.transient, peaks.sustain, peaks.output};
    for (int part = 0; part < kMeteredParts; ++part) {
      float& level = levels_[static_cast<size_t>(part)][static_cast<size_t>(c)];
      // A NaN counts as nothing, an infinity as a level far above any meter's range:
      // the level must go on falling afterwards.
      const float peak = now[part] <= kLoudest ? now[part] : (now[part] > 0.0f ? kLoudest : 0.0f);
      level = peak > level * fall ? peak : level * fall;
    }
  }
}

void DisplayFeed::ReadMeters(plug::Table<plug::MeterDescription> meters, double* values) {
  meters_read_ = true;
  for (const plug::MeterDescription& meter : meters) {
    const float level = Level(PartOfMeter(meter.id), ChannelOfMeter(meter.id));
    // Zero has no finite logarithm and shows as the minimum; a level of 0.5 gives about -6 dB.
    const double decibels = level > 0.0f ? 20.0 * std::log10(static_cast<double>(level)) : meter.minimum;
    *values++ = std::clamp(decibels, meter.minimum, meter.maximum);
  }
}

void DisplayFeed::PublishLevels(plug::Table<plug::MeterDescription> meters, const double* decibels, int frames,
                                int channel_count) {
  BlockSummary summary;
  summary.frames = frames;
  summary.channel_count = std::clamp(channel_count, 0, BlockSummary::kMaxChannels);
  for (int i = 0; i < meters.size(); ++i) {
    const plug::MeterDescription& meter = meters[i];
    const int channel = ChannelOfMeter(meter.id);
    if (channel >= summary.channel_count) continue;
    const double db = decibels[i];
    // At a minimum of -60 dB the formula would give 0.001, so silence is set to 0 instead. A NaN
    // fails the comparison and becomes 0 too.
    const float level =
        db > meter.minimum ? static_cast<float>(std::pow(10.0, std::min(db, meter.maximum) / 20.0)) : 0.0f;
    ChannelPeaks& peaks = summary.channels[static_cast<size_t>(channel)];
    switch (PartOfMeter(meter.id)) {
      case MeteredPart::kInput: peaks.input = level; break;
      case MeteredPart::kTransient: peaks.transient = level; break;
      case MeteredPart::kSustain: peaks.sustain = level; break;
      case MeteredPart::kOutput: peaks.output = level; break;
    }
  }
  Publish(summary);
}

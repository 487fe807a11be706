#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "effect/SplitSummary.h"

// What one block of an effect of the family did, as its display and meters see
// it: per channel the peaks of |x| of the input, the transient and sustained
// parts and (the shapers) the output, the largest detector value and the gain's
// range; the block's length, where it starts in the stream the effect has
// processed and at what rate, so that a reader can place it in time and tell when
// processing stopped. Plain values, copied between threads (DisplayFeed).
struct ChannelPeaks {
  float input = 0.0f;
  float transient = 0.0f;
  float sustain = 0.0f;
  float output = 0.0f;  // the splitters have none: 0
  // The fast envelope's largest excess over the slow one, in power: what the gain
  // curve compares with the threshold. 0 or below: no rise in the block.
  float detector = 0.0f;
  float gain_min = 1.0f;
  float gain_max = 1.0f;
};

struct BlockSummary {
  static constexpr int kMaxChannels = 2;

  std::uint64_t first_sample = 0;  // samples the effect processed before this block
  std::int32_t frames = 0;
  std::int32_t channel_count = 0;
  float sample_rate = 0.0f;  // Hz
  std::array<ChannelPeaks, kMaxChannels> channels{};
};

// The summary of a split of `channel_count` channels; no output peaks.
inline BlockSummary SummaryOfSplit(const SplitSummary& split, int channel_count) {
  BlockSummary summary;
  summary.frames = split.frames;
  summary.channel_count = channel_count;
  for (int c = 0; c < channel_count && c < BlockSummary::kMaxChannels; ++c) {
    const SplitChannelSummary& from = split.channels[static_cast<std::size_t>(c)];
    ChannelPeaks& to = summary.channels[static_cast<std::size_t>(c)];
    to.input = static_cast<float>(from.input_peak);
    to.transient = static_cast<float>(from.transient_peak);
    to.sustain = static_cast<float>(from.sustain_peak);
    to.detector = static_cast<float>(from.detector_peak);
    to.gain_min = static_cast<float>(from.gain_min);
    to.gain_max = static_cast<float>(from.gain_max);
  }
  return summary;
}

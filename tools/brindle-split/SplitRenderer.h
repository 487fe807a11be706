#pragma once

#include <cstdint>
#include <functional>

#include "tools/brindle-split/AudioFile.h"
#include "tools/brindle-split/EffectSettings.h"
#include "tools/brindle-split/ProgressBar.h"
#include "tools/brindle-split/WaveformSummary.h"

namespace split {

// Where a render reads from and writes to, and what it reports along the way.
struct RenderTargets {
  AudioReader* input = nullptr;
  AudioWriter* transient = nullptr;
  AudioWriter* sustain = nullptr;
  // Optional: summaries for the plot, and progress.
  WaveformSummary* input_summary = nullptr;
  WaveformSummary* transient_summary = nullptr;
  WaveformSummary* sustain_summary = nullptr;
  ProgressBar* progress = nullptr;
  // Polled between chunks; a true answer stops the render with SplitError.
  std::function<bool()> cancelled;
};

// The frames read and written per round; a whole number of blocks.
int64_t ChunkFramesFor(int block_frames);

// Streams the whole input through one ChannelSplitter per channel (the channels
// in parallel) into the two writers. Answers the number of frames rendered.
int64_t RenderSplit(const EffectSettings& settings, int block_frames, const RenderTargets& targets);

}  // namespace split

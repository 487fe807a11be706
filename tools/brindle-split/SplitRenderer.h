#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "tools/brindle-split/AudioFile.h"
#include "tools/brindle-split/EffectSetup.h"
#include "tools/brindle-split/NonFiniteSamples.h"
#include "tools/brindle-split/SplitError.h"
#include "tools/brindle-split/StemSamples.h"
#include "tools/brindle-split/WaveformSummary.h"

namespace split {

// Where a render reads from and writes to, and what it reports along the way.
struct RenderTargets {
  AudioReader* input = nullptr;
  // One file per output of the setup: the transient and the sustain stem, or
  // the shaped signal.
  std::vector<AudioWriter*> outputs;
  // How the output files store their samples (the writers' format); by default
  // as the input does.
  const StemStorage* storage = nullptr;
  // Optional: summaries for the plot, and the frames written so far (added to
  // as the last output is written, for a progress display on another thread).
  // One summary per channel (and per output); the render sizes them.
  std::vector<WaveformSummary>* input_summary = nullptr;
  std::vector<std::vector<WaveformSummary>>* output_summaries = nullptr;
  std::atomic<int64_t>* written_frames = nullptr;
  // Whether to gather RenderResult::statistics (a pass over the outputs).
  bool statistics = false;
  // Stems whose format cannot hold a sample stop the render at the first one
  // (with ClippedStems) instead of being held at full scale and counted.
  bool stop_at_clip = false;
  // Optional: the input as split (non-finite samples silenced), written here
  // as it is read, to measure lossy stems against once decoded.
  AudioWriter* input_copy = nullptr;
  // Threads for the channel groups (0: one per group, as the cores allow).
  int channel_threads = 0;
  // Polled between chunks on the calling thread; a true answer stops the
  // render with SplitError.
  std::function<bool()> cancelled;
};

// What stops a render with RenderTargets::stop_at_clip: the first clip.
class ClippedStems : public SplitError {
 public:
  explicit ClippedStems(const ClipTally& first)
      : SplitError("a stem goes beyond full scale"), first_(first) {}
  const ClipTally& First() const { return first_; }

 private:
  ClipTally first_;
};

// The frames read and written per round: a whole number of blocks, about
// 128 Ki samples over all channels.
int64_t ChunkFramesFor(int block_frames, int channels);

struct RenderResult {
  int64_t frames = 0;
  NonFiniteTally non_finite;  // input samples read as silence
  ClipTally clipped;          // samples the outputs' format could not hold
  StemStatistics statistics;  // of the outputs as stored, when asked for
};

// Streams the whole input through the setup's effect instances, one per group
// of channels (GroupChannels), into the writers. Reading (and parting the
// channels), processing (the groups in parallel) and writing each output
// (joining the channels) run on their own threads, a few chunks apart.
// Rethrows the first failure of any stage.
RenderResult RenderSplit(const EffectSetup& setup, int block_frames, const RenderTargets& targets);

}  // namespace split

/*
 * Each block is split into transient and sustained parts in scratch buffers, and the mix weights
 * and joins them into the outputs. Parameter values are routed to the split or to the mix under
 * the processing lock. While the display feed wants measurements, each processed piece is
 * published with its peaks; otherwise it is only counted.
 */
#include "effect/BrindleShaper.h"

#include <algorithm>
#include <cmath>

#include "effect/BlockPeaks.h"

namespace {

int Blocks(int block_size) { return std::min(block_size, plug::kMaxScratchFrames); }

}  // namespace

BrindleShaper::BrindleShaper(const plug::PluginDescription& description, plug::EditorMaker make_editor)
    : plug::IPlugBase(description, make_editor),
      link_(plug::ParameterIndexOfId(description, kLinkId)),
      transient_gain_(plug::ParameterIndexOfId(description, kTransientGainId)),
      sustain_gain_(plug::ParameterIndexOfId(description, kSustainGainId)),
      listen_(plug::ParameterIndexOfId(description, kListenId)),
      output_(plug::ParameterIndexOfId(description, kOutputId)),
      split_(InputChannelCount(), SampleRate(), Blocks(BlockSize())),
      mix_(InputChannelCount(), SampleRate()),
      feed_(SampleRate()) {
  MakeParts(Blocks(BlockSize()));
  NotifyAllParameters();
  // Settling comes after the notification, so that the first block starts at the parameters'
  // values.
  mix_.Settle();
}

// The editor goes first, while the feed and the graph it may read still exist: members are
// destroyed only after this body.
BrindleShaper::~BrindleShaper() { AttachEditor(nullptr); }

// The buffers only grow: a smaller block size returns early and keeps them. The pointers are taken
// anew because assigning the vectors may move their storage.
void BrindleShaper::MakeParts(int frames) {
  if (frames <= part_frames_) return;
  const auto channels = static_cast<size_t>(InputChannelCount());
  transient_.assign(channels, std::vector<double>(static_cast<size_t>(frames)));
  sustain_.assign(channels, std::vector<double>(static_cast<size_t>(frames)));
  transient_pointers_.clear();
  sustain_pointers_.clear();
  for (size_t c = 0; c < channels; ++c) {
    transient_pointers_.push_back(transient_[c].data());
    sustain_pointers_.push_back(sustain_[c].data());
  }
  part_frames_ = frames;
}

void BrindleShaper::Reset() {
  plug::PluginLockGuard guard(Lock());
  MakeParts(Blocks(BlockSize()));
  split_.Reset(SampleRate(), Blocks(BlockSize()));
  mix_.SetSampleRate(SampleRate());
  // A restarted stream starts at the settings, not on a ramp towards them.
  mix_.Settle();
  feed_.SetSampleRate(SampleRate());
}

// Transient Gain sits at index 8 in the mono shaper and at 9, behind Link, in the stereo one, so
// the indexes were looked up by ID. An absent parameter's -1 matches no index.
void BrindleShaper::OnParameterChanged(int index) {
  plug::PluginLockGuard guard(Lock());
  const double value = ParameterAt(index)->CurrentValue();
  if (index == link_) {
    split_.SetLink(value);
  } else if (index == transient_gain_) {
    mix_.SetTransientGain(value);
  } else if (index == sustain_gain_) {
    mix_.SetSustainGain(value);
  } else if (index == output_) {
    mix_.SetOutputGain(value);
  } else if (index == listen_) {
    // Rounding rather than truncating makes a value such as 1.9999 Sustain, not Transient.
    mix_.SetListen(static_cast<Listen>(static_cast<int>(std::lround(value))));
  } else {
    split_.Set(static_cast<BrindleParameter>(index), value);
  }
}

void BrindleShaper::ProcessBlock(double** inputs, double** outputs, int frames) {
  // The framework hands over blocks of at most its block size; a longer one (a
  // block size set without a reset) goes through the parts in pieces.
  const int channels = InputChannelCount();
  // Asked once for the whole block, so that a display arriving midway cannot have a summary
  // published that the graph was not told to measure.
  const bool measured = feed_.Wanted();
  split_.SetSummaryEnabled(measured);
  const double* in[SplitGraph::kMaxChannels] = {};
  double* out[SplitGraph::kMaxChannels] = {};
  for (int offset = 0; offset < frames;) {
    const int piece = std::min(frames - offset, part_frames_);
    for (int c = 0; c < channels; ++c) {
      in[c] = inputs[c] + offset;
      out[c] = outputs[c] + offset;
    }
    split_.Process(in, transient_pointers_.data(), sustain_pointers_.data(), piece);
    mix_.Process(in, transient_pointers_.data(), sustain_pointers_.data(), out, piece);
    // Advanced before the branch below, whose continue would otherwise repeat this piece for ever.
    offset += piece;
    if (!measured) {
      feed_.PassOver(piece);
      continue;
    }
    BlockSummary summary = SummaryOfSplit(split_.LastSummary(), channels);
    // The output exists only after the mix, so its peaks are added here, over this piece alone.
    for (int c = 0; c < channels; ++c)
      summary.channels[static_cast<size_t>(c)].output = static_cast<float>(block_peaks::PeakOf(out[c], piece, 0.0));
    feed_.Publish(summary);
  }
}

void BrindleShaper::ReadMeters(double* values) { feed_.ReadMeters(Description().meters, values); }

void BrindleShaper::OnMetersFromHost(const double* values, int frames) {
  feed_.PublishLevels(Description().meters, values, frames, InputChannelCount());
}

void BrindleShaper::WaitForBackgroundWork() {
  plug::PluginLockGuard guard(Lock());
  split_.WaitForGainTable();
}

void BrindleShaper::OnOfflineProcessing(bool offline) {
  plug::PluginLockGuard guard(Lock());
  split_.SetImmediateTableRebuilds(offline);
}

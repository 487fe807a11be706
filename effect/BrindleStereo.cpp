/*
 * Splits a channel pair straight into the four outputs, with no buffers between, since the parts
 * themselves are the result. Link reaches the graph by its own call, the other parameters by
 * index. The feed gets a summary of each block it wants measured and a bare frame count of the
 * rest.
 */
#include "effect/BrindleStereo.h"

#include <algorithm>

#include "effect/BrindleDescription.h"

BrindleStereo::BrindleStereo(plug::EditorMaker make_editor)
    : plug::IPlugBase(kBrindleStereoDescription, make_editor),
      link_(plug::ParameterIndexOfId(kBrindleStereoDescription, kLinkId)),
      split_(2, SampleRate(), std::min(BlockSize(), plug::kMaxScratchFrames)),
      feed_(SampleRate()) {
  NotifyAllParameters();
}

// Drops the editor before the feed it may be watching is destroyed with the members.
BrindleStereo::~BrindleStereo() { AttachEditor(nullptr); }

void BrindleStereo::Reset() {
  plug::PluginLockGuard guard(Lock());
  split_.Reset(SampleRate(), std::min(BlockSize(), plug::kMaxScratchFrames));
  feed_.SetSampleRate(SampleRate());
}

void BrindleStereo::OnParameterChanged(int index) {
  plug::PluginLockGuard guard(Lock());
  const double value = ParameterAt(index)->CurrentValue();
  if (index == link_) {
    split_.SetLink(value);
  } else {
    // Link is the only parameter here beyond the splitter's eight, so the index left over is a
    // BrindleParameter as it stands.
    split_.Set(static_cast<BrindleParameter>(index), value);
  }
}

void BrindleStereo::ProcessBlock(double** inputs, double** outputs, int frames) {
  const double* in[] = {inputs[0], inputs[1]};
  double* transient[] = {outputs[0], outputs[1]};
  double* sustain[] = {outputs[2], outputs[3]};
  const bool measured = feed_.Wanted();
  // Set before the split runs, because the summary published below comes from that run.
  split_.SetSummaryEnabled(measured);
  split_.Process(in, transient, sustain, frames);
  if (measured) {
    feed_.Publish(SummaryOfSplit(split_.LastSummary(), 2));
  } else {
    feed_.PassOver(frames);
  }
}

void BrindleStereo::ReadMeters(double* values) { feed_.ReadMeters(Description().meters, values); }

void BrindleStereo::OnMetersFromHost(const double* values, int frames) {
  feed_.PublishLevels(Description().meters, values, frames, InputChannelCount());
}

void BrindleStereo::WaitForBackgroundWork() {
  plug::PluginLockGuard guard(Lock());
  split_.WaitForGainTable();
}

void BrindleStereo::OnOfflineProcessing(bool offline) {
  plug::PluginLockGuard guard(Lock());
  split_.SetImmediateTableRebuilds(offline);
}

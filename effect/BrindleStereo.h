#pragma once

#include "effect/DisplayFeed.h"
#include "effect/SplitGraph.h"
#include "framework/plug/IPlugBase.h"

// The stereo splitter: the transient parts of both channels on the main bus
// (outputs 0 and 1), the sustained parts on the second (outputs 2 and 3), per
// channel adding up to the input. Link at 100 % feeds one detector with the mean
// power of both channels, so that a hit in either is treated the same in both; at
// 0 % each channel is split as the mono effect splits it. Every block's summary goes
// to the display feed. Threads as IPlugBase sets out: the hooks run under the
// processing lock; the graph is touched nowhere else.
class BrindleStereo : public plug::IPlugBase, public FeedsDisplay {
 public:
  explicit BrindleStereo(plug::EditorMaker make_editor = nullptr);
  ~BrindleStereo() override;

  void Reset() override;
  void OnParameterChanged(int index) override;
  void ProcessBlock(double** inputs, double** outputs, int frames) override;
  void WaitForBackgroundWork() override;
  void OnOfflineProcessing(bool offline) override;
  void ReadMeters(double* values) override;
  void OnMetersFromHost(const double* values, int frames) override;
  DisplayFeed& Feed() override { return feed_; }

  const SplitGraph& Split() const { return split_; }

 private:
  const int link_;  // the Link parameter's index
  SplitGraph split_;
  DisplayFeed feed_;
};

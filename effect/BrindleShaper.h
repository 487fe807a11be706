#pragma once

#include <vector>

#include "effect/DisplayFeed.h"
#include "effect/ShapeMix.h"
#include "effect/SplitGraph.h"
#include "framework/plug/IPlugBase.h"

// The shaper, mono or stereo by its description: the splitter's split of each
// channel (linked as the stereo splitter links it), its transient and sustained
// parts weighted by Transient Gain and Sustain Gain and added again, in place, then
// Output. At 0 dB everywhere and Listen "Mix" the output is the input bit for bit;
// Listen "Transient" and "Sustain" give the weighted part alone. Gain and Listen
// changes ramp over ShapeMix::kRampMilliseconds. Every block's summary, with the
// output's peaks, goes to the display feed. Threads as IPlugBase sets out: the
// hooks run under the processing lock; the graph is touched nowhere else.
class BrindleShaper : public plug::IPlugBase, public FeedsDisplay {
 public:
  BrindleShaper(const plug::PluginDescription& description, plug::EditorMaker make_editor = nullptr);
  ~BrindleShaper() override;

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
  // The split's parts of every channel, for blocks of up to `frames` (not on the audio thread).
  void MakeParts(int frames);

  // The indexes of the parameters beyond the splitter's eight (-1 when absent).
  const int link_, transient_gain_, sustain_gain_, listen_, output_;
  SplitGraph split_;
  ShapeMix mix_;
  int part_frames_ = 0;
  std::vector<std::vector<double>> transient_, sustain_;
  std::vector<double*> transient_pointers_, sustain_pointers_;
  DisplayFeed feed_;
};

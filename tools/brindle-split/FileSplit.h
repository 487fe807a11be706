#pragma once

#include <sndfile.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/brindle-split/AudioFile.h"
#include "tools/brindle-split/EffectSetup.h"
#include "tools/brindle-split/InputList.h"
#include "tools/brindle-split/StemFit.h"
#include "tools/brindle-split/StemFormat.h"
#include "tools/brindle-split/StemPaths.h"
#include "tools/brindle-split/StemSamples.h"

namespace split {

// An input ready to split: its header read, its stems named and their format
// chosen. Planned on the main thread, before any work.
struct PlannedSplit {
  SplitJob job;
  std::string display_name;  // the path, or "standard input"
  std::string plot_file;     // empty: no plot
  SF_INFO info{};
  int64_t stated_frames = -1;  // -1: unknown
  StemFormat stem_format;
  StemFit fit;                // what the stems' format cannot hold of the input
  bool dither = false;        // TPDF dither where the stems round to fewer bits
  bool stop_at_clip = false;  // refuse stems that go beyond full scale
  StemPaths paths;
  // What the run writes, in the setup's output order: the transient and the
  // sustain stem, or the shaped file.
  std::vector<std::string> outputs;
  std::unique_ptr<AudioReader> reader;  // kept open only for streams (standard input, pipes)
};

// Reads the input's header, names its stems, and refuses (SplitError) stems
// whose format cannot hold the input unless the options accept that.
PlannedSplit PlanSplit(const SplitJob& job, const SplitOptions& options);

// The files a plan would write that exist already.
std::vector<std::string> ExistingOutputs(const PlannedSplit& plan);

// What became of one input: everything the summaries report.
struct SplitOutcome {
  std::string input;
  bool ok = false;
  std::string error;
  bool shaped = false;  // one shaped file (paths.shaped) rather than two stems
  bool linked = false;  // channels in pairs (GroupChannels)
  double link_amount = 0.0;  // the pairs' Link in %, when linked
  int input_format = 0;
  int stem_format = 0;
  int channels = 0;
  int sample_rate = 0;
  int64_t frames = 0;
  StemPaths paths;
  std::string plot_file;
  StemStatistics statistics;  // of lossy stems, as decoded
  int64_t clipped = 0;        // samples held at full scale (accepted by --allow-clipping)
  bool lossy = false;         // lossy stems
  bool dithered = false;      // rounded to fewer bits with TPDF dither
  std::vector<std::string> notes;     // e.g. lossless stems for a lossy input
  std::vector<std::string> warnings;  // e.g. a truncated file
  std::vector<std::string> replaced;  // files that existed and were replaced
};

// How every split of a run is done.
struct SplitContext {
  EffectSetup setup;
  int block_frames = 0;
  int channel_threads = 0;  // per input; 0: as the cores allow
  bool statistics = false;  // gather the stems' peak, RMS and sum error
};

// Splits one planned input into its stems or shaped file (and plot), which take their final
// names only when all is written; throws SplitError. `written_frames` counts
// the frames done, for the progress display; `outcome` holds what is known
// even when it throws. Called on any thread; plans share nothing.
void RunPlannedSplit(PlannedSplit& plan, const SplitContext& context,
                     std::atomic<int64_t>& written_frames, SplitOutcome& outcome);

}  // namespace split

#pragma once

#include <string>
#include <vector>

#include "tools/brindle-split/FileSplit.h"
#include "tools/brindle-split/JsonText.h"

namespace split {

// The lines printed for a split input:
//   split "take.wav" (WAV (Microsoft), 16 bit PCM; 2 channels at 44100 Hz; 3.00 s)
//     transient: take.transient.wav
//     sustain:   take.sustain.wav (replaced)
// (for a shaped one "shaped ..." and its "shaped:" file; with --link a line
// "linked:" with the pairs), and with `verbose` the stems' format, peak and
// RMS, and the largest sum error (for a shaped file its largest change).
std::string HumanSummary(const SplitOutcome& outcome, bool verbose);

// One JSON object on one line, for scripts: paths, formats, frames, peak and
// RMS of each stem, the largest sum error, replaced files, notes, warnings;
// or the input and its error. A shaped input has "shaped_format", "shaped"
// and "largest_change" in place of "stem_format", the stems and
// "largest_sum_error"; a linked one has "link": {"amount": PERCENT,
// "pairs": [[0,1],...], "alone": [CHANNEL...]}, channels counted from 0.
// It also holds "clipped_samples" (held at full scale, with --allow-clipping),
// "lossy" (the statistics are of the decoded files) and "dithered".
std::string JsonSummary(const SplitOutcome& outcome);

// An input that --skip-existing left out, for people ("skipped \"a.wav\":
// \"a.sustain.wav\" exists") and scripts ({"input", "ok": true, "skipped":
// true, "existing": [...]}).
std::string HumanSkipped(const std::string& input, const std::vector<std::string>& existing);
std::string JsonSkipped(const std::string& input, const std::vector<std::string>& existing);

}  // namespace split

#pragma once

#include <string>

#include "tools/brindle-split/FileSplit.h"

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
std::string JsonSummary(const SplitOutcome& outcome);

// A JSON string literal.
std::string JsonString(const std::string& text);

}  // namespace split

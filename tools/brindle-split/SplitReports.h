#pragma once

#include <string>

#include "tools/brindle-split/FileSplit.h"

namespace split {

// The lines printed for a split input:
//   split "take.wav" (WAV (Microsoft), 16 bit PCM; 2 channels at 44100 Hz; 3.00 s)
//     transient: take.transient.wav
//     sustain:   take.sustain.wav (replaced)
// and with `verbose` the stems' format, peak and RMS, and the largest sum error.
std::string HumanSummary(const SplitOutcome& outcome, bool verbose);

// One JSON object on one line, for scripts: paths, formats, frames, peak and
// RMS of each stem, the largest sum error, replaced files, notes, warnings;
// or the input and its error.
std::string JsonSummary(const SplitOutcome& outcome);

// A JSON string literal.
std::string JsonString(const std::string& text);

}  // namespace split

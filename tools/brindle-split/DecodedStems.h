#pragma once

#include <string>
#include <vector>

#include "tools/brindle-split/StemSamples.h"

namespace split {

// The statistics of written files as a player hears them: `outputs` (the
// stems, or the shaped file) decoded again and held against `input`, the
// input as it was split. How lossy stems are measured. Frames a decoder gives
// short count as silence, so that a shortened stem shows in the sum error.
// Throws SplitError when a file cannot be read. Called on an input's worker thread.
StemStatistics MeasureDecoded(const std::string& input, const std::vector<std::string>& outputs);

}  // namespace split

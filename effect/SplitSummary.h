#pragma once

#include <array>

// What one block did, per channel, for a display: the peaks of |x|, |transient| and
// |sustain|, the range of the gain g, and the largest excess of the fast envelope
// over the slow one (the detector, in power, which the gain curve compares with the
// threshold). Plain values, so that an owner can hand a copy to another thread.
struct SplitChannelSummary {
  double input_peak = 0.0;
  double transient_peak = 0.0;
  double sustain_peak = 0.0;
  double gain_min = 1.0;  // 1 and 1 for an empty block
  double gain_max = 1.0;
  double detector_peak = 0.0;  // may be negative: the fast envelope below the slow one
};
struct SplitSummary {
  int frames = 0;
  std::array<SplitChannelSummary, 2> channels{};
};

/*
 * Overwrites non-finite samples in place and tallies them across successive chunks.
 */
#include "tools/brindle-split/NonFiniteSamples.h"

#include <cmath>

namespace split {

void SilenceNonFinite(double* interleaved, int64_t frames, int channels, int64_t first_frame,
                      NonFiniteTally& tally) {
  const int64_t count = frames * channels;
  for (int64_t i = 0; i < count; ++i) {
    if (std::isfinite(interleaved[i])) continue;
    interleaved[i] = 0.0;
    if (tally.count++ == 0) {
      // With 2 channels and first_frame 100, index 7 is frame 103, channel 1.
      tally.first_frame = first_frame + i / channels;
      tally.first_channel = static_cast<int>(i % channels);
    }
  }
}

}  // namespace split

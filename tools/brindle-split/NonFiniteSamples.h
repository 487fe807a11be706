#pragma once

#include <cstdint>

namespace split {

// Input samples that are not finite numbers (NaN, infinities; float files can
// hold them). One of them would stay in the effect's recursive envelopes and
// spoil the split for the rest of the file, so they are read as silence.
struct NonFiniteTally {
  int64_t count = 0;
  int64_t first_frame = -1;
  int first_channel = -1;
};

// Replaces every non-finite sample of an interleaved chunk by 0 and counts it;
// `first_frame` is the chunk's position in the file.
void SilenceNonFinite(double* interleaved, int64_t frames, int channels, int64_t first_frame,
                      NonFiniteTally& tally);

}  // namespace split

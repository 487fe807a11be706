#pragma once

#include <cstdint>

namespace split {

// Input samples that are not finite numbers (NaN, infinities; float files can
// hold them) are read as silence, as the effect itself reads them (transient and sustain 0,
// the detector going on as if the sample were 0): the stems are the same. Done
// here first, so that the stems' own arithmetic (an integer transient stem is the
// input minus the sustained one) sees numbers, and the tool can say how many.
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

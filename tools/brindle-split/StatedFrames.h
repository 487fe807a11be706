#pragma once

#include <sndfile.h>

#include <cstdint>

namespace split {

// The frame count a WAV or AIFF header states for its sample data, read from
// the file itself: libsndfile shortens the count of a truncated file to what
// is there, so it cannot tell a cut-off file from a short one. Answers -1
// where the format is another, the header gives no length (a stream), or the
// descriptor cannot be read at an offset (a pipe).
int64_t StatedFrames(int fd, const SF_INFO& info);

// The frame count libsndfile reports for a stream whose header states the
// largest size (all ones, as a writer that could not seek back leaves it), or
// 0 where the sample format has no fixed size.
int64_t StreamedFramesSentinel(const SF_INFO& info);

}  // namespace split

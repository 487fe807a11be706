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

// Where the sample data of a WAV file starts when its header states no
// length for them (0, or all ones), as one still being written has it, or one
// a program wrote to a pipe; else -1, as for other formats and for
// descriptors that cannot be read at an offset. libsndfile reads such a file
// to its end when the size is all ones, but as empty when it is 0.
int64_t UnstatedDataOffset(int fd, const SF_INFO& info);

// The bytes of one sample of a PCM or float format; 0 for the others.
int BytesPerSample(int format);

// The frame count libsndfile reports for a stream whose header states the
// largest size (all ones, as a writer that could not seek back leaves it), or
// 0 where the sample format has no fixed size.
int64_t StreamedFramesSentinel(const SF_INFO& info);

}  // namespace split

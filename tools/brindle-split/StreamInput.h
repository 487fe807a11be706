#pragma once

#include <string>

namespace split {

// An input that can be read only once and only forward (standard input, a
// named pipe, a process substitution such as <(sox in.flac -t wav -)), made
// readable by libsndfile: a WAV stream is passed on as a stream, so that it is
// split while it arrives (and may be endless); any other format, whose decoder
// must seek, is first copied whole into an unnamed temporary file under
// $TMPDIR (else /tmp), which vanishes with the process however it ends.
// `fd` is read from its current position; when `owns_fd` it is closed once
// read. Answers the descriptor to read instead, which the caller owns; throws
// SplitError naming `name`. Called on the thread that plans the input.
int ReadableStream(int fd, bool owns_fd, const std::string& name);

// Whether a descriptor is such a stream (cannot be read at an offset).
bool IsStream(int fd);

}  // namespace split

#pragma once

#include <cstdint>

#include "host/clap/ClapAbi.h"

namespace plug {

// Host streams move as many bytes as they like per call: these loop.
// Writes all `size` bytes; false when the stream refuses or errs.
bool WriteAll(const clap::OutputStream* stream, const void* buffer, std::uint64_t size);
// Reads until `size` bytes or the end of the stream; -1 when the stream errs or
// claims more than was asked for, else the count read.
std::int64_t ReadUpTo(const clap::InputStream* stream, void* buffer, std::uint64_t size);

}  // namespace plug

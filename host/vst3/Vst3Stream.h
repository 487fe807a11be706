#pragma once

#include "host/vst3/Vst3Abi.h"

namespace vst3stream {

// Reads up to `size` bytes, retrying short reads until the stream delivers no
// more; answers the number of bytes read. Hosts may report success on short reads,
// so only the byte count is trusted.
int ReadUpTo(vst3::IBStream* stream, void* buffer, int size);

// Writes all `size` bytes; false when the stream takes fewer.
bool WriteAll(vst3::IBStream* stream, const void* buffer, int size);

}  // namespace vst3stream

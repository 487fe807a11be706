/*
 * Moves whole buffers over a host stream by repeating its read or write; the running total is both
 * the progress made and the offset of the next call.
 */
#include "host/vst3/Vst3Stream.h"

namespace vst3stream {

int ReadUpTo(vst3::IBStream* stream, void* buffer, int size) {
  if (stream == nullptr || buffer == nullptr || size <= 0) return 0;
  auto* bytes = static_cast<char*>(buffer);
  int total = 0;
  while (total < size) {
    vst3::int32 read = 0;
    const vst3::tresult result = stream->read(bytes + total, size - total, &read);
    // The zero check also ends the loop at the stream's end, where repeated successes without
    // bytes would spin forever.
    if (result != vst3::kResultOk || read <= 0) break;
    // A stream that claims more than was asked for is not believed.
    total += read > size - total ? size - total : read;
  }
  return total;
}

bool WriteAll(vst3::IBStream* stream, const void* buffer, int size) {
  if (stream == nullptr || size < 0 || (buffer == nullptr && size > 0)) return false;
  auto* bytes = static_cast<char*>(const_cast<void*>(buffer));
  int total = 0;
  while (total < size) {
    vst3::int32 written = 0;
    const vst3::tresult result = stream->write(bytes + total, size - total, &written);
    if (result != vst3::kResultOk || written <= 0) return false;
    total += written;
  }
  return true;
}

}  // namespace vst3stream

/*
 * Writes and checks the two-integer header in front of a stored parameter block; when the magic is
 * absent the reader leaves the caller's position alone, so a bare block can still be read from its
 * start.
 */
#include "framework/plug/FullState.h"

#include "framework/plug/Diagnostics.h"

namespace plug {

void WriteChunkHeader(StateChunk& chunk) noexcept {
  try {
    chunk.Clear();
    chunk.PutInt32(kChunkMagic);
    chunk.PutInt32(kChunkFormatVersion);
  } catch (...) {
    diagnostics::ReportCurrentException("WriteChunkHeader");
  }
}

int32_t ReadChunkHeader(const StateChunk& chunk, int& position) {
  int32_t magic = 0;
  const int after_magic = chunk.GetInt32(&magic, position);
  if (after_magic < 0 || magic != kChunkMagic) return 0;
  int32_t version = 0;
  const int after_version = chunk.GetInt32(&version, after_magic);
  if (after_version < 0) {
    position = -1;
    return 0;
  }
  position = after_version;
  return version;
}

}  // namespace plug

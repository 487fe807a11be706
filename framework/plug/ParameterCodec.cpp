/*
 * Writes and reads back the parameter state held in a StateChunk. A writer calls PutHeader once,
 * then PutPair as often as the count it announced. A reader hands the Extent from Scan or
 * ScanBytes to PairAt, which relies on it for its bounds.
 */
#include "framework/plug/ParameterCodec.h"

#include <cmath>
#include <cstring>

namespace plug {
namespace codec {

namespace {

// Assembled byte by byte, so neither alignment nor the host's byte order matters.
std::uint32_t ReadUint32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace

void PutHeader(StateChunk& chunk, std::uint32_t count) {
  chunk.PutBytes(kMagic, sizeof kMagic);
  const std::uint32_t version = static_cast<std::uint32_t>(kMajorVersion) |
                                (static_cast<std::uint32_t>(kMinorVersion) << 16);
  chunk.PutInt32(static_cast<std::int32_t>(version));
  chunk.PutInt32(static_cast<std::int32_t>(count));
}

void PutPair(StateChunk& chunk, Pair pair) {
  chunk.PutInt32(static_cast<std::int32_t>(pair.id));
  chunk.PutDouble(pair.value);
}

bool Scan(const StateChunk& chunk, int position, Extent* extent) {
  // Filled locally: a non-finite value in a late pair must leave the caller's extent untouched.
  Extent whole;
  if (extent == nullptr || !ScanBytes(chunk, position, &whole)) return false;
  for (std::uint32_t k = 0; k < whole.count; ++k) {
    if (!std::isfinite(PairAt(chunk, whole, k).value)) return false;
  }
  *extent = whole;
  return true;
}

bool ScanBytes(const StateChunk& chunk, int position, Extent* extent) {
  if (extent == nullptr || position < 0) return false;
  if (static_cast<std::int64_t>(position) + kHeaderBytes > chunk.Size()) return false;
  const std::uint8_t* header = chunk.Data() + position;
  if (std::memcmp(header, kMagic, sizeof kMagic) != 0) return false;
  // The minor number in the high half is dropped: 1.7 passes, 2.0 does not.
  const std::uint32_t major = ReadUint32(header + 4) & 0xFFFFu;
  if (major == 0 || major > kMajorVersion) return false;
  const std::uint32_t count = ReadUint32(header + 8);
  // Summed in 64 bits, since a count near 2^32 times 12 overflows an int. Two pairs at position 0
  // end at 12 + 24 = 36.
  const std::int64_t end =
      static_cast<std::int64_t>(position) + kHeaderBytes + static_cast<std::int64_t>(count) * kPairBytes;
  if (end > chunk.Size()) return false;
  extent->count = count;
  extent->pairs_at = position + kHeaderBytes;
  extent->end = static_cast<int>(end);
  return true;
}

Pair PairAt(const StateChunk& chunk, const Extent& extent, std::uint32_t index) {
  // Unchecked: with pairs_at 12, index 1 reads its ID at 24 and its value at 28.
  const int at = extent.pairs_at + static_cast<int>(index) * kPairBytes;
  Pair pair{ReadUint32(chunk.Data() + at), 0.0};
  chunk.GetDouble(&pair.value, at + 4);
  return pair;
}

}  // namespace codec
}  // namespace plug

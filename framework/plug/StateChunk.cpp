/*
 * Writes values least significant byte first and reads them back by position, so the stored bytes
 * do not depend on the processor's byte order. Each Put method ends in PutBytes, which appends a
 * value whole or leaves the buffer as it was; each Get method asks Holds before it touches the
 * bytes. Reads chain: the position one answers goes into the next, and a -1 makes the reads after
 * it fail too, so a caller may check just the last answer.
 */
#include "framework/plug/StateChunk.h"

#include <climits>
#include <cmath>
#include <cstring>

namespace plug {

namespace {

// True when `size` bytes starting at `position` lie inside a buffer of `total` bytes.
bool Holds(int total, int position, int size) {
  if (position < 0 || size < 0) return false;
  // Summed in 64 bits, as a position near INT_MAX plus a size would overflow an int. A read may
  // end exactly at the end: position 4, size 4, total 8 gives 8 <= 8.
  return static_cast<int64_t>(position) + size <= total;
}

}  // namespace

// `data` must not point into this chunk: vector's assign does not allow its own range.
void StateChunk::Assign(const void* data, int size) {
  if (data == nullptr || size <= 0) {
    bytes_.clear();
    return;
  }
  const auto* begin = static_cast<const uint8_t*>(data);
  bytes_.assign(begin, begin + size);
}

void StateChunk::Resize(int size) { bytes_.resize(static_cast<size_t>(size < 0 ? 0 : size), 0); }

void StateChunk::PutBytes(const void* data, int size) {
  if (data == nullptr || size <= 0) return;
  // Size() answers an int: never grow past what it can report.
  if (static_cast<int64_t>(bytes_.size()) + size > INT_MAX) return;
  const auto* begin = static_cast<const uint8_t*>(data);
  bytes_.insert(bytes_.end(), begin, begin + size);
}

void StateChunk::PutInt32(int32_t value) {
  const auto bits = static_cast<uint32_t>(value);
  // 0x01020304 is stored as 04 03 02 01.
  const uint8_t little_endian[4] = {static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8),
                                    static_cast<uint8_t>(bits >> 16),
                                    static_cast<uint8_t>(bits >> 24)};
  PutBytes(little_endian, 4);
}

void StateChunk::PutDouble(double value) {
  uint64_t bits = 0;
  // Copies the bit pattern, so a negative zero or a NaN is stored as it is. 1.0 is
  // 0x3FF0000000000000: six zero bytes, then F0 and 3F.
  std::memcpy(&bits, &value, sizeof bits);
  uint8_t little_endian[8];
  for (int i = 0; i < 8; ++i) little_endian[i] = static_cast<uint8_t>(bits >> (8 * i));
  PutBytes(little_endian, 8);
}

void StateChunk::PutByte(uint8_t value) { PutBytes(&value, 1); }

int StateChunk::GetBytes(void* out, int size, int position) const {
  if (out == nullptr || !Holds(Size(), position, size)) return -1;
  // A read of size 0 succeeds, even at the very end, and answers `position` unchanged.
  if (size > 0) std::memcpy(out, bytes_.data() + position, static_cast<size_t>(size));
  return position + size;
}

int StateChunk::GetInt32(int32_t* out, int position) const {
  if (out == nullptr || !Holds(Size(), position, 4)) return -1;
  const uint8_t* p = bytes_.data() + position;
  const uint32_t bits = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                        (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
  *out = static_cast<int32_t>(bits);
  return position + 4;
}

int StateChunk::GetDouble(double* out, int position) const {
  if (out == nullptr || !Holds(Size(), position, 8)) return -1;
  const uint8_t* p = bytes_.data() + position;
  uint64_t bits = 0;
  // Each byte is widened before the shift: bytes 4 to 7 would be shifted past the width of an int.
  for (int i = 0; i < 8; ++i) bits |= static_cast<uint64_t>(p[i]) << (8 * i);
  std::memcpy(out, &bits, sizeof bits);
  return position + 8;
}

int StateChunk::GetByte(uint8_t* out, int position) const {
  if (out == nullptr || !Holds(Size(), position, 1)) return -1;
  *out = bytes_[static_cast<size_t>(position)];
  return position + 1;
}

bool StateChunk::DoublesFinite(int position, int count) const {
  if (position < 0) return true;
  // With 20 bytes, position 0 and count 3, two doubles are checked and the third read ends the
  // loop with true.
  for (int i = 0; i < count; ++i) {
    double value = 0.0;
    position = GetDouble(&value, position);
    if (position < 0) return true;  // the data ends: the readers' short-data rules apply
    if (!std::isfinite(value)) return false;
  }
  return true;
}

}  // namespace plug

#pragma once

// Chunk bytes as the VST2 tests write them out, independently of the module:
// little-endian numbers, the full state's header, slot records (host/vst2/Vst2Programs.h)
// and codec states (framework/plug/ParameterCodec.h).

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace vst2test {

using Bytes = std::vector<uint8_t>;

inline void PutInt32(Bytes& bytes, int32_t value) {
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>((static_cast<uint32_t>(value) >> (8 * i)) & 0xFF));
}

inline void PutDouble(Bytes& bytes, double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, 8);
  for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<uint8_t>((bits >> (8 * i)) & 0xFF));
}

inline double DoubleAt(const Bytes& bytes, size_t offset) {
  double value;
  std::memcpy(&value, bytes.data() + offset, 8);
  return value;
}

inline Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// 'pfft' and the layout's version 0x00010000.
inline Bytes Header() { return {0x74, 0x66, 0x66, 0x70, 0x00, 0x00, 0x01, 0x00}; }

// A slot record: int32 name length, the name, the initialised byte, the values.
inline void PutSlot(Bytes& bytes, const std::string& name, bool initialised, const Bytes& values) {
  PutInt32(bytes, static_cast<int32_t>(name.size()));
  bytes.insert(bytes.end(), name.begin(), name.end());
  bytes.push_back(initialised ? 1 : 0);
  if (initialised) bytes.insert(bytes.end(), values.begin(), values.end());
}

// A codec state: "Brps", uint16 major, uint16 minor, uint32 count, {uint32 id, float64 value}.
using Pairs = std::vector<std::pair<uint32_t, double>>;
inline Bytes CodecState(const Pairs& pairs, uint16_t major = 1, uint16_t minor = 0) {
  Bytes bytes = {'B', 'r', 'p', 's'};
  PutInt32(bytes, static_cast<int32_t>(static_cast<uint32_t>(major) | (static_cast<uint32_t>(minor) << 16)));
  PutInt32(bytes, static_cast<int32_t>(pairs.size()));
  for (const auto& [id, value] : pairs) {
    PutInt32(bytes, static_cast<int32_t>(id));
    PutDouble(bytes, value);
  }
  return bytes;
}

constexpr uint32_t kBypassId = 0xFFFF0001u;

}  // namespace vst2test

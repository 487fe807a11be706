#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace plug {

// A growable little-endian byte buffer: the container of every saved-state
// format. A plain value: one thread at a time, as its owner arranges. Reads are bounds-checked: a read at `position` answers the position
// after the value, or -1 when the buffer does not hold all of its bytes (a
// negative starting position also answers -1) and then leaves the output alone.
class StateChunk {
 public:
  StateChunk() = default;

  void Clear() { bytes_.clear(); }
  int Size() const { return static_cast<int>(bytes_.size()); }
  const uint8_t* Data() const { return bytes_.data(); }
  uint8_t* Data() { return bytes_.data(); }
  // Replaces the content with `size` bytes copied from `data` (null with size 0 empties it).
  void Assign(const void* data, int size);
  // Resizes, zero-filling new bytes.
  void Resize(int size);
  void Reserve(int size) { bytes_.reserve(static_cast<size_t>(size < 0 ? 0 : size)); }

  void PutBytes(const void* data, int size);
  void PutInt32(int32_t value);
  void PutDouble(double value);
  void PutByte(uint8_t value);

  int GetBytes(void* out, int size, int position) const;
  int GetInt32(int32_t* out, int position) const;
  int GetDouble(double* out, int position) const;
  int GetByte(uint8_t* out, int position) const;

  // Whether each of the (at most `count`) whole doubles stored from `position`
  // is a finite number: what a reader checks before it applies any of them. A
  // negative position holds none (true).
  bool DoublesFinite(int position, int count) const;

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace plug

#pragma once

#include <cstdint>

#include "StateChunk.h"

namespace plug {

// The versioned parameter state of plug-ins with StateLayout::kParameterCodec,
// as sessions and presets hold it (all numbers little-endian):
//   4 bytes   the magic "Brps"
//   uint16    major version, uint16 minor version (1.0)
//   uint32    count of pairs N
//   N pairs   uint32 parameter ID, float64 plain value
// 12 + 12 N bytes. A reader takes any minor version of its major one and refuses
// a newer major version. Stable IDs make it independent of the parameters'
// order: a reader skips IDs it does not know, and parameters without a pair
// take their defaults, so a state saved before a parameter existed, or after one
// was retired, still loads. IDs from kReservedIdFirst up are the framework's
// own (the bypass switch), never an effect's.
// Plain functions on a chunk the caller owns: any thread, as the owner arranges.
namespace codec {

constexpr std::uint8_t kMagic[4] = {'B', 'r', 'p', 's'};
constexpr std::uint16_t kMajorVersion = 1;
constexpr std::uint16_t kMinorVersion = 0;
constexpr int kHeaderBytes = 12;
constexpr int kPairBytes = 12;
constexpr std::uint32_t kReservedIdFirst = 0xFFFF0000u;
constexpr std::uint32_t kBypassId = 0xFFFF0001u;  // value 1 bypassed, 0 not

struct Pair {
  std::uint32_t id;
  double value;
};

// Appends the header for `count` pairs; the caller then appends them with PutPair.
void PutHeader(StateChunk& chunk, std::uint32_t count);
void PutPair(StateChunk& chunk, Pair pair);

// What Scan found at a position.
struct Extent {
  std::uint32_t count = 0;  // pairs
  int pairs_at = -1;        // position of the first pair
  int end = -1;             // position after the last pair
};
// Checks that a whole state of a version this reader takes starts at `position`:
// the magic, a major version not newer than ours, every pair's bytes and every
// pair's value a finite number (a state holding NaN or an infinity, whichever
// pair holds it, is damaged: it is not taken, so that a host keeps what it
// stored itself). False (and `extent` untouched) for anything else.
bool Scan(const StateChunk& chunk, int position, Extent* extent);
// The same without looking at the values: whether the bytes of a whole state
// of a version this reader takes start at `position`.
bool ScanBytes(const StateChunk& chunk, int position, Extent* extent);
// Pair `index` of a scanned state (index below extent.count).
Pair PairAt(const StateChunk& chunk, const Extent& extent, std::uint32_t index);

}  // namespace codec
}  // namespace plug

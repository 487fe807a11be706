#pragma once

#include <cstdint>

#include "StateChunk.h"

namespace plug {

// The one versioned layout of an instance's full state, as stored projects hold it:
//   int32 magic 0x70666674 ('pfft'; bytes 74 66 66 70), int32 format version
//   0x00010000 (bytes 00 00 01 00), then the parameter block: one little-endian
//   double per parameter in index order, the plain value (IPlugBase::SaveState).
// 8 + 8 × parameter count bytes. The version belongs to this layout, not to the
// effect. IPlugBase::SaveFullState writes it and LoadFullState reads it; a reader
// also takes a bare parameter block without the header. Adapters that wrap the
// parameter block otherwise (a trailing bypass flag, a preset bank) build on the
// same header and block.
// Plain functions on a chunk the caller owns: any thread, as the chunk's owner arranges.
constexpr int32_t kChunkMagic = 0x70666674;          // 'pfft'
constexpr int32_t kChunkFormatVersion = 0x00010000;  // of the layout, not the effect

// Empties `chunk` and appends the header.
void WriteChunkHeader(StateChunk& chunk) noexcept;
// At `position`: with the magic and the version there, answers the version and
// advances `position` by 8; with the magic but the version cut off, answers 0 and
// sets `position` to -1; otherwise answers 0 and leaves `position` as it was.
int32_t ReadChunkHeader(const StateChunk& chunk, int& position);

}  // namespace plug

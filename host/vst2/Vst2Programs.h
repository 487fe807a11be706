#pragma once

#include "framework/plug/IPlugBase.h"
#include "framework/plug/StateChunk.h"

namespace plug {

// Programs, program chunks and bank chunks as a VST2 host sees them, built on the
// core's presets and full state. A program is a preset slot; a program chunk is
// the full state (IPlugBase::SaveFullState / LoadFullState); a bank chunk is the
// full state's header followed by every slot (IPlugBase::SerializePresets).
// Every function runs on the dispatcher's thread (any but the audio thread) and
// takes the state lock for the whole change.

// Set program: the edits of the program being left stay in its slot (unless the
// effect saves state as chunks), then `index` is selected; false when it is not.
bool ChangeProgram(IPlugBase& plug, int index) noexcept;

// Get bank chunk: into `chunk` (emptied first) the header, then every slot, after
// the live values have been stored into the current one. False on failure.
bool WriteBankChunk(IPlugBase& plug, StateChunk& chunk) noexcept;

// Set chunk: `size` bytes at `data` copied into `chunk` (the plug-in's buffer of
// that kind), then restored. A bank with the header (version at least
// kChunkFormatVersion) goes to UnserializePresets; anything else, a program chunk
// or a bank without the header, is a full state (LoadFullState). True when the
// data was read completely (the controls are then refreshed); false for no data
// or a negative size.
bool RestoreChunk(IPlugBase& plug, const void* data, int size, bool bank,
                  StateChunk& chunk) noexcept;

}  // namespace plug

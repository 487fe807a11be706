#pragma once

#include "framework/plug/IPlugBase.h"
#include "framework/plug/StateChunk.h"

namespace plug {

// Programs, program chunks and bank chunks as a VST2 host sees them, built on the
// core's presets and full state. A program is a preset slot. A slot record is
// what IPlugBase::SerializePresets writes: int32 name length, the name's bytes,
// one byte 1 or 0 for initialised and, when initialised, the slot's values in
// the plug-in's layout. By the description's state layout:
//
// Parameter block (the original Brindle; hosts store its parameters, and the
// chunks of earlier builds load unchanged):
//   program chunk  the full state (FullState.h): header 'pfft' and version, then
//                  one double per parameter (72 bytes for Brindle)
//   bank chunk     the same header, then every slot record (174 bytes for Brindle)
//   A chunk without the header is a full state; a bank is read slot by slot until
//   its data ends, what it holds taking effect.
//
// Parameter codec (the plug-ins after it, which save their state as chunks):
//   program chunk  the full state (IPlugBase::SaveFullState): one ParameterCodec
//                  state with every parameter's pair and the bypass pair
//   bank chunk     the header 'pfft' and version, int32 the current program (so
//                  that a host restoring the bank into a new instance gets the
//                  program, and the sound, it saved), then every slot record,
//                  each initialised slot's values one codec state of the
//                  parameters, which delimits itself
//   Either is taken whole or not at all: a chunk cut short, damaged or holding a
//   codec state of a newer major version changes nothing. A bank may hold more
//   slot records than the plug-in has slots (the rest is ignored); a current
//   program outside the list selects nothing; a chunk without the header is a
//   program chunk.
//
// In either layout a chunk holding a value that is not a finite number (in any
// parameter, pair or slot) is refused whole and changes nothing: hosts then keep
// the values they stored themselves.
//
// Every function runs on the dispatcher's thread (any but the audio thread) and
// takes the state lock for the whole change.

// Set program: the edits of the program being left stay in its slot (unless the
// effect saves state as chunks), then `index` is selected; false when it is not.
// The current program chosen again is loaded again from its slot (the edits made
// since it was chosen are dropped).
bool ChangeProgram(IPlugBase& plug, int index) noexcept;

// Get bank chunk: into `chunk` (emptied first) the bank of the plug-in's layout,
// after the live values have been stored into the current slot. False on failure.
bool WriteBankChunk(IPlugBase& plug, StateChunk& chunk) noexcept;

// Set chunk: `size` bytes at `data` copied into `chunk` (the plug-in's buffer of
// that kind), then restored as a bank (`bank`) or a program of the plug-in's
// layout. True when the data was read completely (the controls are then
// refreshed); false for no data or a negative size.
bool RestoreChunk(IPlugBase& plug, const void* data, int size, bool bank,
                  StateChunk& chunk) noexcept;

}  // namespace plug

#include "host/vst2/Vst2Programs.h"

#include <cstdint>

#include "framework/plug/Diagnostics.h"
#include "framework/plug/FullState.h"
#include "framework/plug/ParameterCodec.h"
#include "framework/plug/PluginLock.h"

namespace plug {

namespace {

bool UsesCodec(const IPlugBase& plug) {
  return plug.Description().state_layout == StateLayout::kParameterCodec;
}

// The position after `slots` whole slot records from `position`, each
// initialised one holding a codec state this reader takes; -1 for anything else.
int SkipCodecSlots(const StateChunk& chunk, int position, int slots) {
  for (int slot = 0; slot < slots; ++slot) {
    int32_t length = 0;
    position = chunk.GetInt32(&length, position);
    if (position < 0 || length < 0 || length > chunk.Size() - position) return -1;
    position += length;
    uint8_t initialised = 0;
    position = chunk.GetByte(&initialised, position);
    if (position < 0) return -1;
    if (initialised == 0) continue;
    codec::Extent values;
    if (!codec::Scan(chunk, position, &values)) return -1;
    position = values.end;
  }
  return position;
}

// A codec bank whose current program is at `position`: checked whole before any
// slot changes, then read with its current program selected (the slots' reader
// selects the current slot again once it has read them all).
bool RestoreCodecBank(IPlugBase& plug, const StateChunk& chunk, int position) {
  int32_t current = -1;
  const int slots_at = chunk.GetInt32(&current, position);
  if (slots_at < 0 || SkipCodecSlots(chunk, slots_at, plug.PresetCount()) < 0) return false;
  if (current >= 0 && current < plug.PresetCount()) plug.SelectPreset(current);
  return plug.UnserializePresets(chunk, slots_at) >= 0;
}

}  // namespace

bool ChangeProgram(IPlugBase& plug, int index) noexcept {
  try {
    PluginLockGuard guard(plug.StateLock());
    // The program chosen again is loaded again: a user who turned knobs gets it back.
    const bool leaving = index != plug.CurrentPresetIndex();
    if (leaving && !plug.Description().saves_state_as_chunks) plug.ModifyCurrentPreset();
    return plug.SelectPreset(index);
  } catch (...) {
    diagnostics::ReportCurrentException("ChangeProgram");
    return false;
  }
}

bool WriteBankChunk(IPlugBase& plug, StateChunk& chunk) noexcept {
  try {
    PluginLockGuard guard(plug.StateLock());
    WriteChunkHeader(chunk);
    plug.ModifyCurrentPreset();
    if (UsesCodec(plug)) chunk.PutInt32(plug.CurrentPresetIndex());
    return plug.SerializePresets(chunk);
  } catch (...) {
    diagnostics::ReportCurrentException("WriteBankChunk");
    return false;
  }
}

bool RestoreChunk(IPlugBase& plug, const void* data, int size, bool bank,
                  StateChunk& chunk) noexcept {
  if (data == nullptr || size < 0) return false;
  try {
    PluginLockGuard guard(plug.StateLock());
    chunk.Assign(data, size);
    int position = 0;
    if (!bank || ReadChunkHeader(chunk, position) < kChunkFormatVersion) {
      return plug.LoadFullState(chunk);
    }
    if (UsesCodec(plug)) {
      if (!RestoreCodecBank(plug, chunk, position)) return false;
    } else if (plug.UnserializePresets(chunk, position) < 0) {
      return false;
    }
    plug.RefreshControls();
    return true;
  } catch (...) {
    diagnostics::ReportCurrentException("RestoreChunk");
    return false;
  }
}

}  // namespace plug

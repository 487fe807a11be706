/*
 * Turns a host's program switch, bank save and state restore into calls on the core's presets and
 * state, done under the state lock inside a try block, so that an exception releases the lock, is
 * reported and comes back as false.
 */
#include "host/vst2/Vst2Programs.h"

#include "framework/plug/Diagnostics.h"
#include "framework/plug/FullState.h"
#include "framework/plug/PluginLock.h"

namespace plug {

bool ChangeProgram(IPlugBase& plug, int index) noexcept {
  try {
    PluginLockGuard guard(plug.StateLock());
    // Has to come before SelectPreset: afterwards the new slot would be the current one.
    if (!plug.Description().saves_state_as_chunks) plug.ModifyCurrentPreset();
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
    // For a program chunk the || skips the header read, so position stays 0 and LoadFullState gets
    // the chunk as it came.
    if (!bank || ReadChunkHeader(chunk, position) < kChunkFormatVersion) {
      return plug.LoadFullState(chunk);
    }
    if (plug.UnserializePresets(chunk, position) < 0) return false;
    plug.RefreshControls();
    return true;
  } catch (...) {
    diagnostics::ReportCurrentException("RestoreChunk");
    return false;
  }
}

}  // namespace plug

// Preset banks and chunk headers from outside: ReadChunkHeader, UnserializePresets,
// and both VST2 chunk kinds as a host hands them over.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "framework/plug/FullState.h"
#include "host/vst2/Vst2Programs.h"
#include "tests/fuzz/FuzzPlug.h"

namespace {

void CheckPresets(const plug::IPlugBase& plug) {
  for (int i = 0; i < plug.PresetCount(); ++i) {
    const plug::PresetSlot* slot = plug.PresetAt(i);
    FUZZ_CHECK(slot != nullptr);
    FUZZ_CHECK(slot->name.size() <= plug::kMaxPresetNameLength);
    FUZZ_CHECK(slot->name.find('\0') == std::string::npos);
    if (slot->initialised) FUZZ_CHECK(slot->values.Size() == 64);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t mode = data[0];
  plug::StateChunk chunk;
  chunk.Assign(data + 1, static_cast<int>(size - 1));

  // The header reader on its own: it answers a version only with the position moved by 8.
  int position = static_cast<int>(mode % 8) - 2;
  const int before = position;
  const int32_t version = plug::ReadChunkHeader(chunk, position);
  if (version != 0) FUZZ_CHECK(position == before + 8);
  FUZZ_CHECK(position == before || position == -1 || position == before + 8);

  fuzz::FuzzPlug plug;
  if (mode & 0x80) {
    // As a host's set-chunk: bank or program by the next bit.
    plug::StateChunk buffer;
    plug::RestoreChunk(plug, data + 1, static_cast<int>(size - 1), (mode & 0x40) != 0, buffer);
  } else {
    int start = 0;
    plug::ReadChunkHeader(chunk, start);
    plug.UnserializePresets(chunk, start);
  }
  FUZZ_CHECK(fuzz::ParametersInRange(plug));
  CheckPresets(plug);

  // The bank written now reads back into a fresh plug-in as the same bank.
  plug::StateChunk bank;
  FUZZ_CHECK(plug.SerializePresets(bank));
  fuzz::FuzzPlug copy;
  FUZZ_CHECK(copy.UnserializePresets(bank, 0) == bank.Size());
  CheckPresets(copy);
  plug::StateChunk again;
  FUZZ_CHECK(copy.SerializePresets(again));
  FUZZ_CHECK(again.Size() == bank.Size() &&
             std::memcmp(again.Data(), bank.Data(), static_cast<size_t>(bank.Size())) == 0);
  return 0;
}

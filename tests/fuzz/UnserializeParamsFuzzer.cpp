// Parameter blocks from outside: any bytes at any starting position.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "tests/fuzz/FuzzPlug.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The first byte picks the starting position, negative ones included.
  const int start = static_cast<int>(data[0] % 24) - 4;
  plug::StateChunk chunk;
  chunk.Assign(data + 1, static_cast<int>(size - 1));

  fuzz::FuzzPlug plug;
  const int end = plug.UnserializeParams(chunk, start);
  FUZZ_CHECK(fuzz::ParametersInRange(plug));
  if (!chunk.DoublesFinite(start, 8)) {
    // A value that is not finite: refused whole, nothing heard of it.
    FUZZ_CHECK(end == -1 && plug.notifications == 0);
  } else {
    FUZZ_CHECK(plug.notifications == 8);
    if (start >= 0 && start + 64 <= chunk.Size()) {
      FUZZ_CHECK(end == start + 64);
    } else {
      FUZZ_CHECK(end < 0);
    }
  }

  // What was restored saves and restores to the same bits.
  plug::StateChunk saved;
  FUZZ_CHECK(plug.SaveState(saved));
  FUZZ_CHECK(saved.Size() == 64);
  fuzz::FuzzPlug copy;
  FUZZ_CHECK(copy.LoadState(saved, 0) == 64);
  plug::StateChunk again;
  FUZZ_CHECK(copy.SaveState(again));
  FUZZ_CHECK(again.Size() == 64 && std::memcmp(saved.Data(), again.Data(), 64) == 0);
  return 0;
}

// The full state: its header and the core's save and load of it.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "framework/plug/FullState.h"
#include "tests/framework/StateFixture.h"

namespace plug::testing {
namespace {

TEST(ChunkHeader, ReadingTheHeader) {
  StateChunk full;
  WriteChunkHeader(full);
  full.PutDouble(1.0);
  StateChunk magic_only;
  // Five bytes: the magic is complete but the version is cut off.
  magic_only.PutInt32(kChunkMagic);
  magic_only.PutByte(0);
  StateChunk foreign;
  foreign.PutInt32(0x12345678);
  foreign.PutInt32(kChunkFormatVersion);
  const StateChunk empty;
  struct Case {
    const StateChunk* chunk;
    int start;
    int32_t version;
    int position;
  };
  // A position of 8 means both header words were read. A missing magic leaves the position where
  // it was, so the caller can read the data as a bare block, while a magic without a version
  // yields -1. Starting at 4 finds the version where the magic should be and stays at 4.
  const Case cases[] = {{&full, 0, kChunkFormatVersion, 8}, {&magic_only, 0, 0, -1},
                        {&foreign, 0, 0, 0},                {&empty, 0, 0, 0},
                        {&full, -1, 0, -1},                 {&full, 4, 0, 4}};
  for (const Case& c : cases) {
    int position = c.start;
    EXPECT_EQ(ReadChunkHeader(*c.chunk, position), c.version);
    EXPECT_EQ(position, c.position);
  }
}

// Builds a chunk from part of another; offset plus size must stay within the source.
StateChunk Bytes(const StateChunk& from, int offset, int size) {
  StateChunk chunk;
  chunk.Assign(from.Data() + offset, size);
  return chunk;
}

TEST_F(PlugState, FullStateIsHeaderAndBlock) {
  StateChunk chunk;
  chunk.PutInt32(1234);  // emptied first
  ASSERT_TRUE(plug.SaveFullState(chunk));
  // 8 header bytes plus eight parameters of 8 bytes each.
  ASSERT_EQ(chunk.Size(), 72);
  // Written out as bytes, so a change of constant or byte order fails here.
  const std::vector<uint8_t> header = {0x74, 0x66, 0x66, 0x70, 0x00, 0x00, 0x01, 0x00};
  EXPECT_EQ(std::vector<uint8_t>(chunk.Data(), chunk.Data() + 8), header);
  EXPECT_EQ(Decode(chunk, 8), kDefaults);
}

TEST_F(PlugState, FullStateRoundTrip) {
  SetLive(kOther);
  StateChunk program;
  ASSERT_TRUE(plug.SaveFullState(program));
  // Moves the live values away so that the load has something to restore.
  SetLive(kDefaults);
  EXPECT_TRUE(plug.LoadFullState(program));
  EXPECT_EQ(Values(plug), kOther);
  EXPECT_EQ(Decode(plug.PresetAt(0)->values), kOther);  // stored into the current slot

  // The bare parameter block (no header) restores the same values.
  SetLive(kDefaults);
  EXPECT_TRUE(plug.LoadFullState(Bytes(program, 8, 64)));
  EXPECT_EQ(Values(plug), kOther);
}

TEST_F(PlugState, ShortFullState) {
  const StateChunk full = Block({0.1, 0.3, 0.2, 0.9, 0.8, 0.7, 0.6, -3.5});
  StateChunk program;
  WriteChunkHeader(program);
  // 56 bytes hold seven doubles, so the eighth is missing.
  program.PutBytes(full.Data(), 56);
  EXPECT_FALSE(plug.LoadFullState(program));
  // The load reports failure yet still applies the seven values it found; the eighth ends at 0.0,
  // and the preset slot receives the same set.
  const std::vector<double> expected = {0.1, 0.3, 0.2, 0.9, 0.8, 0.7, 0.6, 0.0};
  EXPECT_EQ(Values(plug), expected);
  EXPECT_EQ(Decode(plug.PresetAt(0)->values), expected);

  // Magic without the version: nothing read.
  SetLive(kDefaults);
  EXPECT_FALSE(plug.LoadFullState(Bytes(program, 0, 6)));
  EXPECT_EQ(Values(plug), kDefaults);
}

}  // namespace
}  // namespace plug::testing

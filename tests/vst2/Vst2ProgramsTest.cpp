// Programs, program chunks and the bank layout as the VST2 adapter builds them
// on the plug-in core's presets and full state.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "framework/plug/FullState.h"
#include "host/vst2/Vst2Programs.h"
#include "tests/framework/StateFixture.h"

namespace plug::testing {
namespace {

class Vst2Programs : public PlugState {
 protected:
  // Writing a bank also stores the live values into the current slot, so calling this changes
  // plug. Tests that inspect the presets afterwards see the stored values.
  StateChunk Bank() {
    StateChunk chunk;
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(WriteBankChunk(plug, chunk));
    return chunk;
  }
};

TEST_F(Vst2Programs, BankLayoutWithTheTwoPresets) {
  const StateChunk bank = Bank();
  // 8 header bytes, then per slot a 4-byte name length, the name without a NUL, a flag byte and 64
  // bytes of values: 8 + (4 + 13 + 1 + 64) + (4 + 15 + 1 + 64) = 174.
  ASSERT_EQ(bank.Size(), 174);
  int32_t length = 0;
  uint8_t flag = 0;
  int position = 8;
  // The getters return the position behind what they read, which is how the test walks through the
  // chunk.
  position = bank.GetInt32(&length, position);
  EXPECT_EQ(length, 13);
  EXPECT_EQ(std::memcmp(bank.Data() + position, "Serial Shaper", 13), 0);
  position = bank.GetByte(&flag, position + 13);
  EXPECT_EQ(flag, 1);
  StateChunk values;
  values.Assign(bank.Data() + position, 64);
  EXPECT_EQ(Decode(values), kDefaults);
  position += 64;
  EXPECT_EQ(position, 8 + 82);
  position = bank.GetInt32(&length, position);
  EXPECT_EQ(length, 15);
  EXPECT_EQ(std::memcmp(bank.Data() + position, "Parallel Shaper", 15), 0);
}

TEST_F(Vst2Programs, BankChunkStoresTheLiveValuesIntoTheCurrentSlotFirst) {
  SetLive(kOther);
  const StateChunk bank = Bank();
  EXPECT_EQ(Decode(plug.PresetAt(0)->values), kOther);
  EXPECT_EQ(Decode(plug.PresetAt(1)->values), kDefaults);
  // The size does not depend on the values, since each slot's block stays 64 bytes long.
  EXPECT_EQ(bank.Size(), 174);
}

TEST_F(Vst2Programs, BankRoundTripSelectsTheCurrentSlotAgain) {
  SetLive(kOther);
  plug.RenameCurrentPreset("Mine");
  const StateChunk bank = Bank();

  // The test defines no presets on the receiver, so the names and values checked below have to
  // come from the bank.
  FakePlug other;
  StateChunk buffer;
  EXPECT_TRUE(RestoreChunk(other, bank.Data(), bank.Size(), true, buffer));
  EXPECT_EQ(other.PresetAt(0)->name, "Mine");
  EXPECT_EQ(other.PresetAt(1)->name, "Parallel Shaper");
  EXPECT_TRUE(other.PresetAt(1)->initialised);
  EXPECT_EQ(Decode(other.PresetAt(0)->values), kOther);
  EXPECT_EQ(Values(other), kOther);  // slot 0, the current one, was selected again
  EXPECT_EQ(other.CurrentPresetIndex(), 0);
}

TEST_F(Vst2Programs, BankEndingInsideANameKeepsEarlierNames) {
  plug.RenameCurrentPreset("Renamed");
  const StateChunk bank = Bank();  // 8 + (4 + 7 + 1 + 64) + (4 + 15 + 1 + 64)
  // bytes is how much of the bank the restore is given; name0 and name1 are the preset names
  // expected afterwards.
  struct Case {
    int bytes;
    std::string name0, name1;
  };
  // A name cut short becomes empty, while slots not reached keep theirs. With 8 + 2 bytes slot 0
  // loses its name and slot 1 is never touched; with 8 + 76 + 4 + 9 = 97 bytes slot 0 is complete,
  // but only 9 of the 15 characters of slot 1's name are there. Once a name is complete it is
  // taken, even if the flag behind it is missing.
  const Case cases[] = {
      {8 + 2, "", "Parallel Shaper"},             // inside slot 0's name length
      {8 + 4 + 3, "", "Parallel Shaper"},         // inside slot 0's name
      {8 + 76 + 2, "Renamed", ""},                // inside slot 1's name length
      {8 + 76 + 4 + 9, "Renamed", ""},            // inside slot 1's name
      {8 + 76 + 4 + 15, "Renamed", "Parallel Shaper"},  // before slot 1's flag
      {8 + 76 + 4 + 15 + 1 + 30, "Renamed", "Parallel Shaper"},  // inside slot 1's values
  };
  for (const Case& c : cases) {
    FakePlug fresh;
    fresh.DefinePreset("Serial Shaper", {0.5});
    // Values unlike those in the bank, so that the check below can tell kept values from loaded
    // ones.
    fresh.DefinePreset("Parallel Shaper", {0.9, 0.9, 0.9, 0.9, 0.9, 0.9, 0.9, -1.0});
    StateChunk buffer;
    // False does not mean that nothing changed: what was read before the end of the data stays
    // applied.
    EXPECT_FALSE(RestoreChunk(fresh, bank.Data(), c.bytes, true, buffer)) << c.bytes;
    EXPECT_EQ(fresh.PresetAt(0)->name, c.name0) << c.bytes;
    EXPECT_EQ(fresh.PresetAt(1)->name, c.name1) << c.bytes;
    // The slot where the data ends keeps its flag and values.
    EXPECT_TRUE(fresh.PresetAt(1)->initialised);
    EXPECT_EQ(Decode(fresh.PresetAt(1)->values),
              (std::vector<double>{0.9, 0.9, 0.9, 0.9, 0.9, 0.9, 0.9, -1.0}));
    EXPECT_EQ(fresh.CurrentPresetIndex(), 0);
  }
}

TEST_F(Vst2Programs, ClearedInitialisedByteKeepsValuesButDropsThemFromTheNextBank) {
  StateChunk bank = Bank();
  // Offset 109 skips the header, slot 0 and slot 1's length and name. The 64 value bytes remain
  // behind the cleared flag, and the restore still reports success.
  bank.Data()[8 + 82 + 4 + 15] = 0;  // slot 1's initialised byte
  StateChunk buffer;
  EXPECT_TRUE(RestoreChunk(plug, bank.Data(), bank.Size(), true, buffer));
  EXPECT_FALSE(plug.PresetAt(1)->initialised);
  EXPECT_EQ(plug.PresetAt(1)->values.Size(), 64);
  // Slot 0 is the current one, so writing the bank does not set slot 1's flag again, and its 64
  // bytes are left out: 110 in all.
  EXPECT_EQ(Bank().Size(), 174 - 64);
}

TEST_F(Vst2Programs, HostileNameLengthsNeverReadOutside) {
  struct Case {
    int32_t length;
    std::string name0;
  };
  // A negative length leaves the name alone, while one that runs past the 8 bytes that follow
  // empties it. The smallest int is written as a subtraction because 2147483648 does not fit an
  // int literal.
  const Case cases[] = {{-1, "Serial Shaper"}, {-2147483647 - 1, "Serial Shaper"},
                        {2147483647, ""},      {1000, ""}};
  for (const Case& c : cases) {
    FakePlug fresh;
    fresh.DefinePreset("Serial Shaper", {0.5});
    StateChunk bank;
    WriteChunkHeader(bank);
    bank.PutInt32(c.length);
    bank.PutBytes("abcdefgh", 8);
    StateChunk buffer;
    EXPECT_FALSE(RestoreChunk(fresh, bank.Data(), bank.Size(), true, buffer)) << c.length;
    EXPECT_EQ(fresh.PresetAt(0)->name, c.name0) << c.length;
    EXPECT_EQ(Values(fresh), kDefaults);
  }
}

TEST_F(Vst2Programs, LongAndNulNamesAreCut) {
  StateChunk bank;
  WriteChunkHeader(bank);
  const std::string long_name(300, 'n');
  // The stored name is cut to 255 characters, but the reader has to step over all 300 bytes, or it
  // would take name bytes for the flag, the values and the second slot.
  bank.PutInt32(300);
  bank.PutBytes(long_name.data(), 300);
  bank.PutByte(1);
  const StateChunk values = Block({0.1, 0.3, 0.2, 0.9, 0.8, 0.7, 0.6, -3.5});
  bank.PutBytes(values.Data(), values.Size());
  bank.PutInt32(5);
  // The length counts all 5 bytes, and the name ends at the NUL inside them.
  bank.PutBytes("ab\0cd", 5);
  bank.PutByte(0);
  StateChunk buffer;
  EXPECT_TRUE(RestoreChunk(plug, bank.Data(), bank.Size(), true, buffer));
  EXPECT_EQ(plug.PresetAt(0)->name, std::string(255, 'n'));
  EXPECT_EQ(plug.PresetAt(1)->name, "ab");
}

TEST_F(Vst2Programs, ProgramChangeStoresTheLiveValuesFirst) {
  SetLive(kOther);
  EXPECT_TRUE(ChangeProgram(plug, 1));
  // Slot 0 received the live values before slot 1 was loaded; in the other order the edits would
  // be lost and the return to slot 0 below would show the defaults.
  EXPECT_EQ(Decode(plug.PresetAt(0)->values), kOther);
  EXPECT_EQ(Values(plug), kDefaults);
  EXPECT_TRUE(ChangeProgram(plug, 0));
  EXPECT_EQ(Values(plug), kOther);
}

TEST(HostileState, RandomBytesNeverLeaveTheRanges) {
  // A fixed seed makes every run use the same bytes, so a failing round can be repeated.
  std::mt19937 random(1234);
  FakePlug plug;
  plug.DefinePreset("A", {0.5});
  plug.DefinePreset("B", {0.5});
  StateChunk buffer;
  for (int round = 0; round < 3000; ++round) {
    std::vector<uint8_t> bytes(random() % 200);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
    // Every third round gets a valid header so that reading goes beyond it. Every sixth round, 0,
    // 6, 12 and so on, also gets a first name length of zero when it is long enough, which leads a
    // bank straight to the flag and the values.
    if (round % 3 == 0 && bytes.size() >= 8) {
      StateChunk header;
      WriteChunkHeader(header);
      std::memcpy(bytes.data(), header.Data(), 8);
      if (round % 2 == 0 && bytes.size() >= 12) bytes[8] = bytes[9] = bytes[10] = bytes[11] = 0;
    }
    RestoreChunk(plug, bytes.data(), static_cast<int>(bytes.size()), round % 2 == 0, buffer);
    StateChunk chunk;
    chunk.Assign(bytes.data(), static_cast<int>(bytes.size()));
    // Start positions run from -50 to 249 while the chunk has at most 199 bytes, so some lie
    // before its start and some behind its end.
    plug.UnserializeParams(chunk, static_cast<int>(random() % 300) - 50);
    plug.UnserializePresets(chunk, static_cast<int>(random() % 300) - 50);
    for (int i = 0; i < plug.ParameterCount(); ++i) {
      const PlugParameter* p = plug.ParameterAt(i);
      // Random bytes read as doubles can be NaN, infinite or far outside a range; after each round
      // all parameters must still be within their limits.
      ASSERT_FALSE(std::isnan(p->CurrentValue()));
      ASSERT_GE(p->CurrentValue(), p->Minimum());
      ASSERT_LE(p->CurrentValue(), p->Maximum());
    }
    for (int i = 0; i < plug.PresetCount(); ++i) {
      ASSERT_LE(plug.PresetAt(i)->name.size(), 255u);
    }
  }
}

TEST_F(Vst2Programs, ProgramChunksAndBanksWithoutTheHeader) {
  SetLive(kOther);
  StateChunk program;
  ASSERT_TRUE(plug.SaveFullState(program));
  SetLive(kDefaults);
  StateChunk buffer;
  EXPECT_TRUE(RestoreChunk(plug, program.Data(), program.Size(), false, buffer));
  EXPECT_EQ(Values(plug), kOther);
  // A bank chunk without the header is a bare parameter block.
  SetLive(kDefaults);
  // Skipping the 8 header bytes leaves the 64 bytes of values alone.
  EXPECT_TRUE(RestoreChunk(plug, program.Data() + 8, 64, true, buffer));
  EXPECT_EQ(Values(plug), kOther);
  EXPECT_EQ(Decode(plug.PresetAt(0)->values), kOther);  // stored into the current slot

  // Six bytes are fewer than a header needs. The next two calls pass a null pointer with a
  // positive size and a negative size.
  EXPECT_FALSE(RestoreChunk(plug, program.Data(), 6, false, buffer));
  EXPECT_FALSE(RestoreChunk(plug, nullptr, 10, false, buffer));
  EXPECT_FALSE(RestoreChunk(plug, program.Data(), -1, false, buffer));
}

}  // namespace
}  // namespace plug::testing

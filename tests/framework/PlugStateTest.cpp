// Parameter block, chunk header, preset list and bank layout of the plug-in core.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "FakePlug.h"

namespace plug::testing {
namespace {

StateChunk Block(std::initializer_list<double> values) {
  StateChunk chunk;
  for (double v : values) chunk.PutDouble(v);
  return chunk;
}

std::vector<double> Values(const IPlugBase& plug) {
  std::vector<double> values;
  for (int i = 0; i < plug.ParameterCount(); ++i) values.push_back(plug.ParameterAt(i)->CurrentValue());
  return values;
}

std::vector<double> Decode(const StateChunk& chunk, int position = 0) {
  std::vector<double> values;
  double v = 0;
  while ((position = chunk.GetDouble(&v, position)) >= 0) values.push_back(v);
  return values;
}

const std::vector<double> kDefaults = {0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, -2.0};
const std::vector<double> kOther = {0.1, 0.3, 0.2, 0.9, 0.8, 0.7, 0.6, -3.5};

class PlugState : public ::testing::Test {
 protected:
  PlugState() {
    plug.DefinePreset("Serial Shaper", {0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, -2.0});
    plug.DefinePreset("Parallel Shaper", {0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, -2.0});
  }
  void SetLive(const std::vector<double>& values) {
    for (size_t i = 0; i < values.size(); ++i) plug.ParameterAt(static_cast<int>(i))->Set(values[i]);
  }
  StateChunk Bank() {
    StateChunk chunk;
    EXPECT_TRUE(plug.GetBankChunk(chunk));
    return chunk;
  }

  FakePlug plug;
};

TEST_F(PlugState, ParameterBlockIsTheEightPlainValues) {
  SetLive(kOther);
  StateChunk chunk;
  ASSERT_TRUE(plug.SerializeParams(chunk));
  ASSERT_EQ(chunk.Size(), 64);
  EXPECT_EQ(Decode(chunk), kOther);
}

TEST_F(PlugState, ProgramChunkIsHeaderAndBlock) {
  StateChunk chunk;
  chunk.PutInt32(1234);  // emptied first
  ASSERT_TRUE(plug.GetProgramChunk(chunk));
  ASSERT_EQ(chunk.Size(), 72);
  const std::vector<uint8_t> header = {0x74, 0x66, 0x66, 0x70, 0x00, 0x00, 0x01, 0x00};
  EXPECT_EQ(std::vector<uint8_t>(chunk.Data(), chunk.Data() + 8), header);
  EXPECT_EQ(Decode(chunk, 8), kDefaults);
}

TEST(ChunkHeader, ReadingTheHeader) {
  StateChunk full;
  IPlugBase::WriteChunkHeader(full);
  full.PutDouble(1.0);
  StateChunk magic_only;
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
  const Case cases[] = {{&full, 0, kChunkFormatVersion, 8}, {&magic_only, 0, 0, -1},
                        {&foreign, 0, 0, 0},                {&empty, 0, 0, 0},
                        {&full, -1, 0, -1},                 {&full, 4, 0, 4}};
  for (const Case& c : cases) {
    int position = c.start;
    EXPECT_EQ(IPlugBase::ReadChunkHeader(*c.chunk, position), c.version);
    EXPECT_EQ(position, c.position);
  }
}

TEST_F(PlugState, UnserializeRestoresClampsAndNotifiesEveryParameter) {
  const StateChunk block = Block({0.1, 0.3, 0.2, 0.9, 0.8, 0.7, 0.6, -3.5, 99.0 /* ignored */});
  EXPECT_EQ(plug.UnserializeParams(block, 0), 64);
  EXPECT_EQ(Values(plug), kOther);
  EXPECT_EQ(plug.notified, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));

  const double nan = std::numeric_limits<double>::quiet_NaN();
  const StateChunk odd = Block({-5.0, 0.0, 7.0, nan, 0.123456789, 0.5, 0.5, -9.0});
  EXPECT_EQ(plug.UnserializeParams(odd, 0), 64);
  EXPECT_EQ(Values(plug), (std::vector<double>{0.0, 0.25, 1.0, 0.9, 0.123456789, 0.5, 0.5, -4.0}));
}

TEST_F(PlugState, ShortParameterDataZeroesTheFirstMissingParameter) {
  struct Case {
    int bytes;
    std::vector<double> expected;
  };
  const Case cases[] = {
      {56, {0.1, 0.3, 0.2, 0.9, 0.8, 0.7, 0.6, 0.0}},
      {60, {0.1, 0.3, 0.2, 0.9, 0.8, 0.7, 0.6, 0.0}},
      {8, {0.1, 0.25, 0.5, 0.5, 0.5, 0.5, 0.5, -2.0}},  // 0.0 raised to the minimum 0.25
      {0, {0.0, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, -2.0}},
  };
  const StateChunk full = Block({0.1, 0.3, 0.2, 0.9, 0.8, 0.7, 0.6, -3.5});
  for (const Case& c : cases) {
    FakePlug fresh;
    StateChunk shorter;
    shorter.Assign(full.Data(), c.bytes);
    EXPECT_EQ(fresh.UnserializeParams(shorter, 0), -1) << c.bytes;
    EXPECT_EQ(Values(fresh), c.expected) << c.bytes;
    EXPECT_EQ(fresh.notified.size(), 8u);
  }
}

TEST_F(PlugState, NegativePositionReadsNothingButNotifies) {
  EXPECT_EQ(plug.UnserializeParams(Block({0.1}), -1), -1);
  EXPECT_EQ(Values(plug), kDefaults);
  EXPECT_EQ(plug.notified.size(), 8u);
}

TEST_F(PlugState, BankLayoutWithTheTwoPresets) {
  const StateChunk bank = Bank();
  ASSERT_EQ(bank.Size(), 174);
  int32_t length = 0;
  uint8_t flag = 0;
  int position = 8;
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

TEST_F(PlugState, BankChunkStoresTheLiveValuesIntoTheCurrentSlotFirst) {
  SetLive(kOther);
  const StateChunk bank = Bank();
  EXPECT_EQ(Decode(plug.PresetAt(0)->values), kOther);
  EXPECT_EQ(Decode(plug.PresetAt(1)->values), kDefaults);
  EXPECT_EQ(bank.Size(), 174);
}

TEST_F(PlugState, BankRoundTripSelectsTheCurrentSlotAgain) {
  SetLive(kOther);
  plug.RenameCurrentPresetFromHost("Mine");
  const StateChunk bank = Bank();

  FakePlug other;
  StateChunk buffer;
  EXPECT_TRUE(other.SetChunkFromHost(bank.Data(), bank.Size(), true, buffer));
  EXPECT_EQ(other.PresetAt(0)->name, "Mine");
  EXPECT_EQ(other.PresetAt(1)->name, "Parallel Shaper");
  EXPECT_TRUE(other.PresetAt(1)->initialised);
  EXPECT_EQ(Decode(other.PresetAt(0)->values), kOther);
  EXPECT_EQ(Values(other), kOther);  // slot 0, the current one, was selected again
  EXPECT_EQ(other.CurrentPresetIndex(), 0);
}

TEST_F(PlugState, BankEndingInsideANameKeepsEarlierNames) {
  plug.RenameCurrentPresetFromHost("Renamed");
  const StateChunk bank = Bank();  // 8 + (4 + 7 + 1 + 64) + (4 + 15 + 1 + 64)
  struct Case {
    int bytes;
    std::string name0, name1;
  };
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
    fresh.DefinePreset("Parallel Shaper", {0.9, 0.9, 0.9, 0.9, 0.9, 0.9, 0.9, -1.0});
    StateChunk buffer;
    EXPECT_FALSE(fresh.SetChunkFromHost(bank.Data(), c.bytes, true, buffer)) << c.bytes;
    EXPECT_EQ(fresh.PresetAt(0)->name, c.name0) << c.bytes;
    EXPECT_EQ(fresh.PresetAt(1)->name, c.name1) << c.bytes;
    // The slot where the data ends keeps its flag and values.
    EXPECT_TRUE(fresh.PresetAt(1)->initialised);
    EXPECT_EQ(Decode(fresh.PresetAt(1)->values),
              (std::vector<double>{0.9, 0.9, 0.9, 0.9, 0.9, 0.9, 0.9, -1.0}));
    EXPECT_EQ(fresh.CurrentPresetIndex(), 0);
  }
}

TEST_F(PlugState, ClearedInitialisedByteKeepsValuesButDropsThemFromTheNextBank) {
  StateChunk bank = Bank();
  bank.Data()[8 + 82 + 4 + 15] = 0;  // slot 1's initialised byte
  StateChunk buffer;
  EXPECT_TRUE(plug.SetChunkFromHost(bank.Data(), bank.Size(), true, buffer));
  EXPECT_FALSE(plug.PresetAt(1)->initialised);
  EXPECT_EQ(plug.PresetAt(1)->values.Size(), 64);
  EXPECT_EQ(Bank().Size(), 174 - 64);
}

TEST_F(PlugState, HostileNameLengthsNeverReadOutside) {
  struct Case {
    int32_t length;
    std::string name0;
  };
  const Case cases[] = {{-1, "Serial Shaper"}, {-2147483647 - 1, "Serial Shaper"},
                        {2147483647, ""},      {1000, ""}};
  for (const Case& c : cases) {
    FakePlug fresh;
    fresh.DefinePreset("Serial Shaper", {0.5});
    StateChunk bank;
    IPlugBase::WriteChunkHeader(bank);
    bank.PutInt32(c.length);
    bank.PutBytes("abcdefgh", 8);
    StateChunk buffer;
    EXPECT_FALSE(fresh.SetChunkFromHost(bank.Data(), bank.Size(), true, buffer)) << c.length;
    EXPECT_EQ(fresh.PresetAt(0)->name, c.name0) << c.length;
    EXPECT_EQ(Values(fresh), kDefaults);
  }
}

TEST_F(PlugState, LongAndNulNamesAreCut) {
  StateChunk bank;
  IPlugBase::WriteChunkHeader(bank);
  const std::string long_name(300, 'n');
  bank.PutInt32(300);
  bank.PutBytes(long_name.data(), 300);
  bank.PutByte(1);
  const StateChunk values = Block({0.1, 0.3, 0.2, 0.9, 0.8, 0.7, 0.6, -3.5});
  bank.PutBytes(values.Data(), values.Size());
  bank.PutInt32(5);
  bank.PutBytes("ab\0cd", 5);
  bank.PutByte(0);
  StateChunk buffer;
  EXPECT_TRUE(plug.SetChunkFromHost(bank.Data(), bank.Size(), true, buffer));
  EXPECT_EQ(plug.PresetAt(0)->name, std::string(255, 'n'));
  EXPECT_EQ(plug.PresetAt(1)->name, "ab");
}

TEST_F(PlugState, SelectingPresets) {
  std::vector<double> moved(8, -1.0);
  plug.AttachEditor(std::make_unique<FakeEditor>(&moved));
  EXPECT_FALSE(plug.SelectPreset(2));
  EXPECT_FALSE(plug.SelectPreset(-1));
  EXPECT_EQ(plug.presets_changed, 0);

  SetLive(kOther);
  plug.notified.clear();
  EXPECT_TRUE(plug.SelectPreset(1));
  EXPECT_EQ(plug.CurrentPresetIndex(), 1);
  EXPECT_EQ(Values(plug), kDefaults);
  EXPECT_EQ(plug.notified, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(plug.presets_changed, 1);
  EXPECT_EQ(moved[7], 0.5);  // controls refreshed
}

TEST(PresetNaming, UninitialisedSlotsBecomeNumberedUserPresets) {
  FakePlug plug;
  plug.ParameterAt(0)->Set(0.2);
  EXPECT_TRUE(plug.SelectPreset(1));
  EXPECT_EQ(plug.PresetAt(1)->name, "user preset 1");
  EXPECT_TRUE(plug.PresetAt(1)->initialised);
  EXPECT_EQ(Decode(plug.PresetAt(1)->values)[0], 0.2);
  EXPECT_EQ(plug.CurrentPresetIndex(), 1);
  EXPECT_TRUE(plug.SelectPreset(0));
  EXPECT_EQ(plug.PresetAt(0)->name, "user preset 2");
  EXPECT_EQ(plug.presets_changed, 2);
}

TEST_F(PlugState, ModifyAndRenameTheCurrentPreset) {
  SetLive(kOther);
  plug.RenameCurrentPresetFromHost("");
  EXPECT_EQ(plug.PresetAt(0)->name, "Serial Shaper");
  EXPECT_EQ(Decode(plug.PresetAt(0)->values), kOther);
  EXPECT_EQ(plug.presets_changed, 1);
  plug.ModifyCurrentPreset(std::string(300, 'x').c_str());
  EXPECT_EQ(plug.PresetAt(0)->name, std::string(255, 'x'));
  plug.RenameCurrentPresetFromHost(nullptr);
  EXPECT_EQ(plug.presets_changed, 1);
}

TEST_F(PlugState, ProgramChangeStoresTheLiveValuesFirst) {
  SetLive(kOther);
  EXPECT_TRUE(plug.ChangePresetFromHost(1));
  EXPECT_EQ(Decode(plug.PresetAt(0)->values), kOther);
  EXPECT_EQ(Values(plug), kDefaults);
  EXPECT_TRUE(plug.ChangePresetFromHost(0));
  EXPECT_EQ(Values(plug), kOther);
}

TEST(FillEmpty, FillsOnlyUninitialisedSlots) {
  FakePlug plug;
  plug.DefinePreset("Kept", {0.1});
  plug.FillEmptyPresets();
  EXPECT_EQ(plug.PresetAt(0)->name, "Kept");
  EXPECT_EQ(plug.PresetAt(1)->name, "Empty");
  EXPECT_TRUE(plug.PresetAt(1)->initialised);
  EXPECT_EQ(Decode(plug.PresetAt(1)->values), kDefaults);
}

TEST_F(PlugState, ProgramChunks) {
  SetLive(kOther);
  StateChunk program;
  ASSERT_TRUE(plug.GetProgramChunk(program));
  SetLive(kDefaults);
  StateChunk buffer;
  EXPECT_TRUE(plug.SetChunkFromHost(program.Data(), program.Size(), false, buffer));
  EXPECT_EQ(Values(plug), kOther);
  EXPECT_EQ(Decode(plug.PresetAt(0)->values), kOther);  // stored into the current slot

  // The bare parameter block (no header) restores the same values.
  SetLive(kDefaults);
  EXPECT_TRUE(plug.SetChunkFromHost(program.Data() + 8, 64, false, buffer));
  EXPECT_EQ(Values(plug), kOther);
  // As does a bank chunk without the header.
  SetLive(kDefaults);
  EXPECT_TRUE(plug.SetChunkFromHost(program.Data() + 8, 64, true, buffer));
  EXPECT_EQ(Values(plug), kOther);
}

TEST_F(PlugState, ShortProgramChunk) {
  const StateChunk full = Block({0.1, 0.3, 0.2, 0.9, 0.8, 0.7, 0.6, -3.5});
  StateChunk program;
  IPlugBase::WriteChunkHeader(program);
  program.PutBytes(full.Data(), 56);
  StateChunk buffer;
  EXPECT_FALSE(plug.SetChunkFromHost(program.Data(), program.Size(), false, buffer));
  const std::vector<double> expected = {0.1, 0.3, 0.2, 0.9, 0.8, 0.7, 0.6, 0.0};
  EXPECT_EQ(Values(plug), expected);
  EXPECT_EQ(Decode(plug.PresetAt(0)->values), expected);

  // Magic without the version: nothing read.
  SetLive(kDefaults);
  EXPECT_FALSE(plug.SetChunkFromHost(program.Data(), 6, false, buffer));
  EXPECT_EQ(Values(plug), kDefaults);
  EXPECT_FALSE(plug.SetChunkFromHost(nullptr, 10, false, buffer));
  EXPECT_FALSE(plug.SetChunkFromHost(program.Data(), -1, false, buffer));
}

TEST(HostileState, RandomBytesNeverLeaveTheRanges) {
  std::mt19937 random(1234);
  FakePlug plug;
  plug.DefinePreset("A", {0.5});
  plug.DefinePreset("B", {0.5});
  StateChunk buffer;
  for (int round = 0; round < 3000; ++round) {
    std::vector<uint8_t> bytes(random() % 200);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
    if (round % 3 == 0 && bytes.size() >= 8) {
      StateChunk header;
      IPlugBase::WriteChunkHeader(header);
      std::memcpy(bytes.data(), header.Data(), 8);
      if (round % 2 == 0 && bytes.size() >= 12) bytes[8] = bytes[9] = bytes[10] = bytes[11] = 0;
    }
    plug.SetChunkFromHost(bytes.data(), static_cast<int>(bytes.size()), round % 2 == 0, buffer);
    StateChunk chunk;
    chunk.Assign(bytes.data(), static_cast<int>(bytes.size()));
    plug.UnserializeParams(chunk, static_cast<int>(random() % 300) - 50);
    plug.UnserializePresets(chunk, static_cast<int>(random() % 300) - 50);
    for (int i = 0; i < plug.ParameterCount(); ++i) {
      const PlugParameter* p = plug.ParameterAt(i);
      ASSERT_FALSE(std::isnan(p->CurrentValue()));
      ASSERT_GE(p->CurrentValue(), p->Minimum());
      ASSERT_LE(p->CurrentValue(), p->Maximum());
    }
    for (int i = 0; i < plug.PresetCount(); ++i) {
      ASSERT_LE(plug.PresetAt(i)->name.size(), 255u);
    }
  }
}

}  // namespace
}  // namespace plug::testing

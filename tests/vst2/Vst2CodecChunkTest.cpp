// The chunks of the plug-ins that store the parameter codec (host/vst2/Vst2Programs.h),
// byte for byte: a program chunk is one codec state, a bank the header, the
// current program and every slot. Round trips, states of other builds (newer
// versions, missing and unknown IDs), and data cut short or damaged, which
// change nothing.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "tests/vst2/ChunkBytes.h"
#include "tests/vst2/Vst2Plugins.h"

namespace vst2test {
namespace {

constexpr int32_t kBank = 0;
constexpr int32_t kProgram = 1;

class Vst2CodecChunks : public Vst2StartedPlugin {
 protected:
  // Every parameter's pair with the values of `preset` (the defaults for the
  // parameters it does not name), in index order.
  Pairs PresetPairs(int preset) const {
    const plug::PluginDescription& d = Description();
    Pairs pairs;
    for (const plug::ParameterDescription& p : d.parameters) {
      double value = p.default_value;
      for (const plug::PresetValue& named : d.presets[preset].values) {
        if (named.id == p.id) value = named.value;
      }
      pairs.emplace_back(p.id, value);
    }
    return pairs;
  }
  Pairs DefaultPairs() const {
    Pairs pairs;
    for (const plug::ParameterDescription& p : Description().parameters) pairs.emplace_back(p.id, p.default_value);
    return pairs;
  }
  Pairs WithBypass(Pairs pairs, double bypass = 0.0) const {
    pairs.emplace_back(kBypassId, bypass);
    return pairs;
  }
  std::unique_ptr<Vst2Instance> Fresh() {
    auto instance = std::make_unique<Vst2Instance>(module->Entry());
    instance->Start();
    return instance;
  }
  // Everything a set-chunk may change: the bank (names, slots, current program) and the live state.
  Bytes Everything(Vst2Instance& instance) {
    return Concat(instance.GetChunk(kBank), instance.GetChunk(kProgram));
  }
  // Program 1 with edits and a name of its own: a state a reset would show.
  void MakeDistinct() {
    plugin->Dispatch(vst2::op::kSetProgram, 0, 1);
    SetText(0, "42.5");
    SetText(5, "-47");
    SetText(Case().parameters - 1, "-3");
    plugin->Dispatch(vst2::op::kSetProgramName, 0, 0, const_cast<char*>("Mine"));
  }
};

TEST_P(Vst2CodecChunks, ProgramChunkIsOneCodecStateOfEveryParameterAndTheBypass) {
  const Bytes chunk = plugin->GetChunk(kProgram);
  EXPECT_EQ(chunk, CodecState(WithBypass(DefaultPairs())));
  EXPECT_EQ(chunk.size(), 12u + 12u * static_cast<size_t>(Case().parameters + 1));
  // Any index but 0 asks for the program.
  EXPECT_EQ(plugin->GetChunk(5), chunk);
  EXPECT_EQ(plugin->GetChunk(-1), chunk);
}

TEST_P(Vst2CodecChunks, BankChunkIsTheHeaderTheCurrentProgramAndEverySlot) {
  Bytes expected = Header();
  PutInt32(expected, 0);
  for (size_t i = 0; i < Case().programs.size(); ++i)
    PutSlot(expected, Case().programs[i], true, CodecState(PresetPairs(static_cast<int>(i))));
  EXPECT_EQ(plugin->GetChunk(kBank), expected);

  // The live values go into the current slot, which the bank names.
  plugin->Dispatch(vst2::op::kSetProgram, 0, 1);
  SetText(5, "-45");
  Bytes second = Header();
  PutInt32(second, 1);
  for (size_t i = 0; i < Case().programs.size(); ++i) {
    Pairs pairs = PresetPairs(static_cast<int>(i));
    if (i == 1) pairs[5].second = -45.0;
    PutSlot(second, Case().programs[i], true, CodecState(pairs));
  }
  EXPECT_EQ(plugin->GetChunk(kBank), second);
}

TEST_P(Vst2CodecChunks, ProgramAndBankRoundTripIntoANewInstance) {
  MakeDistinct();
  const Bytes program = plugin->GetChunk(kProgram);
  const Bytes bank = plugin->GetChunk(kBank);
  ASSERT_FALSE(program.empty());
  ASSERT_FALSE(bank.empty());

  auto from_bank = Fresh();
  EXPECT_EQ(from_bank->SetChunk(kBank, bank), 1);
  EXPECT_EQ(from_bank->Dispatch(vst2::op::kGetProgram), 1) << "the bank's current program";
  EXPECT_EQ(from_bank->Text(vst2::op::kGetProgramName), "Mine");
  for (int i = 0; i < Case().parameters; ++i)
    EXPECT_EQ(from_bank->Text(vst2::op::kGetParamDisplay, i), Display(i)) << i;
  EXPECT_EQ(from_bank->GetChunk(kBank), bank) << "saving again gives the same bytes";
  EXPECT_EQ(from_bank->GetChunk(kProgram), program);

  auto from_program = Fresh();
  EXPECT_EQ(from_program->SetChunk(kProgram, program), 1);
  EXPECT_EQ(from_program->GetChunk(kProgram), program);
  for (int i = 0; i < Case().parameters; ++i)
    EXPECT_EQ(from_program->Text(vst2::op::kGetParamDisplay, i), Display(i)) << i;
}

TEST_P(Vst2CodecChunks, ANewerMajorVersionIsRefusedAndChangesNothing) {
  MakeDistinct();
  const Bytes before = Everything(*plugin);
  // A program of major version 2, and a bank whose last slot holds one.
  EXPECT_EQ(plugin->SetChunk(kProgram, CodecState(WithBypass(DefaultPairs()), 2, 0)), 0);
  EXPECT_EQ(Everything(*plugin), before);
  Bytes bank = Header();
  PutInt32(bank, 0);
  for (size_t i = 0; i < Case().programs.size(); ++i) {
    const bool last = i + 1 == Case().programs.size();
    PutSlot(bank, "Other", true, CodecState(DefaultPairs(), last ? 2 : 1, 0));
  }
  EXPECT_EQ(plugin->SetChunk(kBank, bank), 0);
  EXPECT_EQ(Everything(*plugin), before);
  EXPECT_EQ(plugin->Text(vst2::op::kGetProgramNameIndexed, 0), Case().programs[0]);

  // A newer minor version of our major one is read.
  EXPECT_EQ(plugin->SetChunk(kProgram, CodecState(DefaultPairs(), 1, 7)), 1);
  EXPECT_EQ(plugin->GetChunk(kProgram), CodecState(WithBypass(DefaultPairs())));
}

TEST_P(Vst2CodecChunks, MissingIdsTakeTheirDefaultsAndUnknownIdsAreSkipped) {
  MakeDistinct();
  // Threshold alone, among IDs of another build and a reserved one of the framework's.
  const Pairs pairs = {{999, 1.0}, {5, -45.0}, {0xFFFF0100u, 3.0}, {1u << 20, -7.0}};
  EXPECT_EQ(plugin->SetChunk(kProgram, CodecState(pairs)), 1);
  Pairs expected = DefaultPairs();
  expected[5].second = -45.0;
  EXPECT_EQ(plugin->GetChunk(kProgram), CodecState(WithBypass(expected)));
  EXPECT_EQ(Display(5), "-45.0");

  // No pairs at all: every parameter at its default.
  EXPECT_EQ(plugin->SetChunk(kProgram, CodecState({})), 1);
  EXPECT_EQ(plugin->GetChunk(kProgram), CodecState(WithBypass(DefaultPairs())));
}

TEST_P(Vst2CodecChunks, ValuesOutsideTheRangeAreClamped) {
  Pairs pairs = DefaultPairs();
  pairs[0].second = 1e300;
  pairs[5].second = -1e9;
  EXPECT_EQ(plugin->SetChunk(kProgram, CodecState(pairs)), 1);
  Pairs expected = DefaultPairs();
  expected[0].second = 100.0;
  expected[5].second = -60.0;
  EXPECT_EQ(plugin->GetChunk(kProgram), CodecState(WithBypass(expected)));
}

TEST_P(Vst2CodecChunks, ChunksCutShortChangeNothing) {
  MakeDistinct();
  const Bytes program = plugin->GetChunk(kProgram);
  const Bytes bank = plugin->GetChunk(kBank);
  auto other = Fresh();
  const Bytes before = Everything(*other);
  for (size_t length = 1; length < program.size(); ++length) {
    ASSERT_EQ(other->SetChunk(kProgram, Bytes(program.begin(), program.begin() + length)), 0) << length;
    ASSERT_EQ(Everything(*other), before) << length;
  }
  for (size_t length = 1; length < bank.size(); ++length) {
    ASSERT_EQ(other->SetChunk(kBank, Bytes(bank.begin(), bank.begin() + length)), 0) << length;
    ASSERT_EQ(Everything(*other), before) << length;
  }
}

TEST_P(Vst2CodecChunks, BankDetailsOfOtherWriters) {
  // More slots than the plug-in has: the rest is ignored; a slot without values
  // is kept as such; the current program is selected, one outside the list not.
  const size_t count = Case().programs.size();
  auto bank_with = [&](int32_t current) {
    Bytes bank = Header();
    PutInt32(bank, current);
    for (size_t i = 0; i < count + 2; ++i) {
      Pairs pairs = DefaultPairs();
      pairs[5].second = -21.0 - static_cast<double>(i);
      PutSlot(bank, "Slot " + std::to_string(i), i != 0, CodecState(pairs));
    }
    return bank;
  };
  const int32_t last = static_cast<int32_t>(count) - 1;
  EXPECT_EQ(plugin->SetChunk(kBank, bank_with(last)), 1);
  EXPECT_EQ(plugin->Dispatch(vst2::op::kGetProgram), last);
  EXPECT_EQ(Display(5), "-" + std::to_string(21 + last) + ".0");
  EXPECT_EQ(plugin->Text(vst2::op::kGetProgramNameIndexed, 0), "Slot 0");
  EXPECT_EQ(plugin->Text(vst2::op::kGetProgramNameIndexed, last), "Slot " + std::to_string(last));
  for (int32_t outside : {99, -1}) {
    EXPECT_EQ(plugin->SetChunk(kBank, bank_with(outside)), 1);
    EXPECT_EQ(plugin->Dispatch(vst2::op::kGetProgram), last) << outside;
  }

  // A bank chunk without the header is a program chunk.
  Pairs pairs = DefaultPairs();
  pairs[5].second = -33.0;
  EXPECT_EQ(plugin->SetChunk(kBank, CodecState(pairs)), 1);
  EXPECT_EQ(Display(5), "-33.0");
}

TEST_P(Vst2CodecChunks, TheParameterBlockIsNotTheirState) {
  MakeDistinct();
  const Bytes before = Everything(*plugin);
  Bytes block = Header();
  for (int i = 0; i < Case().parameters; ++i) PutDouble(block, 1.0);
  EXPECT_EQ(plugin->SetChunk(kProgram, block), 0);
  EXPECT_EQ(plugin->SetChunk(kProgram, Bytes(block.begin() + 8, block.end())), 0);
  EXPECT_EQ(Everything(*plugin), before);
}

TEST_P(Vst2CodecChunks, DamagedDataIsReadSafely) {
  std::mt19937 random(11);
  const Bytes program = plugin->GetChunk(kProgram);
  const Bytes bank = plugin->GetChunk(kBank);
  for (int round = 0; round < 400; ++round) {
    // Valid chunks with bytes changed, cut or grown, and plain noise.
    Bytes data = round % 4 == 3 ? Bytes(random() % 300) : (round % 2 == 0 ? program : bank);
    for (uint8_t& b : data) {
      if (round % 4 == 3 || random() % 16 == 0) b = static_cast<uint8_t>(random());
    }
    if (round % 3 == 0) data.resize(random() % (data.size() + 20));
    const intptr_t answer = plugin->SetChunk(round % 2 == 0 ? kProgram : kBank, data);
    ASSERT_TRUE(answer == 0 || answer == 1);
  }
  // Whatever was read, every parameter is inside its range and chunks still work.
  for (int i = 0; i < Case().parameters; ++i) {
    const float n = plugin->GetParameter(i);
    EXPECT_GE(n, 0.0f);
    EXPECT_LE(n, 1.0f);
  }
  EXPECT_EQ(plugin->GetChunk(kProgram).size(), program.size());
  auto other = Fresh();
  EXPECT_EQ(other->SetChunk(kBank, plugin->GetChunk(kBank)), 1);
  EXPECT_EQ(other->GetChunk(kBank), plugin->GetChunk(kBank));
}

INSTANTIATE_TEST_SUITE_P(Plugins, Vst2CodecChunks, ::testing::ValuesIn(ChunkPluginCases()), CaseName);

}  // namespace
}  // namespace vst2test

// The original Brindle's program and bank chunks (the parameter block layout,
// host/vst2/Vst2Programs.h), byte for byte, and restoring from short, foreign and
// damaged data.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/vst2/ChunkBytes.h"
#include "tests/vst2/Vst2StartedPluginTest.h"

namespace vst2test {
namespace {

// Drives one started plug-in through its get-chunk and set-chunk calls and compares the outcome
// with bytes assembled here from a header, parameter blocks and slots. The fixture's two wrappers
// carry most of the traffic; tests of pointers and sizes go through Dispatch directly. Tests share
// the layout arithmetic: an 8-byte header, then either 64 bytes of values or two slots of name
// length, name, flag and values. A restore answers 1 when the data was complete and 0 otherwise,
// but 0 does not mean nothing changed: short data is applied as far as it reaches.
constexpr int32_t kBank = 0;
constexpr int32_t kProgram = 1;
// In parameter index order, the same order as the doubles in a block. Both factory slots are
// expected to hold these values.
const double kDefaults[8] = {10.0, 10.0, 10.0, 10.0, 100.0, -30.0, 2.0, -2.0};

Bytes ParameterBlock(const double (&values)[8]) {
  Bytes block;
  for (double v : values) PutDouble(block, v);
  return block;
}

// The call is qualified because this overload hides the outer PutSlot, which takes the values as
// ready-made bytes. With initialised false the slot ends after its flag and the values are not
// written.
void PutSlot(Bytes& bytes, const std::string& name, bool initialised, const double (&values)[8]) {
  vst2test::PutSlot(bytes, name, initialised, ParameterBlock(values));
}

class Vst2Chunks : public Vst2StartedPluginTest {
 protected:
  Bytes GetChunk(int32_t index) { return plugin->GetChunk(index); }
  // Takes the bytes by value, so a test can still compare its own copy after the restore.
  intptr_t SetChunk(int32_t index, Bytes bytes) { return plugin->SetChunk(index, std::move(bytes)); }
};

TEST_F(Vst2Chunks, ProgramChunkIsHeaderAndParameterBlock) {
  const Bytes chunk = GetChunk(kProgram);
  ASSERT_EQ(chunk.size(), 72u);
  EXPECT_EQ(Bytes(chunk.begin(), chunk.begin() + 8), Header());
  for (int i = 0; i < 8; ++i) EXPECT_EQ(DoubleAt(chunk, 8 + 8 * i), kDefaults[i]) << i;
  // Any index but 0 asks for the program.
  EXPECT_EQ(GetChunk(5), chunk);
  EXPECT_EQ(GetChunk(-1), chunk);
}

TEST_F(Vst2Chunks, BankChunkHoldsBothSlots) {
  Bytes expected = Header();
  PutSlot(expected, "Serial Shaper", true, kDefaults);
  PutSlot(expected, "Parallel Shaper", true, kDefaults);
  // 8 for the header, 4 + 13 + 1 + 64 = 82 for the first slot and 4 + 15 + 1 + 64 = 84 for the
  // second.
  ASSERT_EQ(expected.size(), 174u);
  EXPECT_EQ(GetChunk(kBank), expected);
}

TEST_F(Vst2Chunks, BankStoresTheLiveValuesInTheCurrentSlot) {
  plugin->Dispatch(vst2::op::kString2Parameter, 5, 0, const_cast<char*>("-45"));
  const Bytes bank = GetChunk(kBank);
  ASSERT_EQ(bank.size(), 174u);
  // Offset 66: header, name length, 13 name characters and flag come to 26, then five doubles. The
  // next check skips the whole 82-byte first slot and lands on 150.
  EXPECT_EQ(DoubleAt(bank, 8 + 4 + 13 + 1 + 5 * 8), -45.0);
  EXPECT_EQ(DoubleAt(bank, 8 + 82 + 4 + 15 + 1 + 5 * 8), -30.0) << "the other slot keeps its values";
}

TEST_F(Vst2Chunks, ChunkBuffersStayValidUntilTheNextCallOfTheirKind) {
  void* program = nullptr;
  void* bank = nullptr;
  ASSERT_EQ(plugin->Dispatch(vst2::op::kGetChunk, kProgram, 0, &program), 72);
  ASSERT_EQ(plugin->Dispatch(vst2::op::kGetChunk, kBank, 0, &bank), 174);
  // Separate buffers are what keep the program bytes readable below, after the bank call has been
  // made.
  ASSERT_NE(program, bank);
  EXPECT_EQ(std::memcmp(program, Header().data(), 8), 0);
  EXPECT_EQ(DoubleAt(Bytes(static_cast<uint8_t*>(program), static_cast<uint8_t*>(program) + 72), 8 + 4 * 8), 100.0);
  // The low byte of the first name's length, stored little-endian: "Serial Shaper" has 13
  // characters.
  EXPECT_EQ(static_cast<uint8_t*>(bank)[8], 13);
}

TEST_F(Vst2Chunks, GetChunkWithoutAPointerAnswersZero) {
  EXPECT_EQ(plugin->Dispatch(vst2::op::kGetChunk, kProgram, 0, nullptr), 0);
  EXPECT_EQ(plugin->Dispatch(vst2::op::kGetChunk, kBank, 0, nullptr), 0);
}

TEST_F(Vst2Chunks, ProgramChunkRestoresEveryParameter) {
  const double values[8] = {50.0, 20.0, 30.0, 40.0, 60.0, -40.0, 5.0, -1.0};
  EXPECT_EQ(SetChunk(kProgram, Concat(Header(), ParameterBlock(values))), 1);
  const char* shown[8] = {"50.0", "20.0", "30.0", "40.0", "60.0", "-40.0", "5.0", "-1.0"};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(Display(i), shown[i]) << i;
  // And reads back the same bytes.
  EXPECT_EQ(GetChunk(kProgram), Concat(Header(), ParameterBlock(values)));
}

TEST_F(Vst2Chunks, ShortProgramChunkRestoresWhatItHolds) {
  const double values[8] = {50.0, 20.0, 30.0, 40.0, 60.0, -40.0, 5.0, -1.0};
  Bytes chunk = Concat(Header(), ParameterBlock(values));
  // Leaves seven of the eight doubles. The answer is 0, yet those seven take effect, and the last
  // parameter ends at 0.0, neither the -1.0 cut off nor its earlier -2.0.
  chunk.resize(8 + 56);
  EXPECT_EQ(SetChunk(kProgram, chunk), 0);
  const char* shown[8] = {"50.0", "20.0", "30.0", "40.0", "60.0", "-40.0", "5.0", "0.0"};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(Display(i), shown[i]) << i;
  // The live values went into the current slot.
  const Bytes bank = GetChunk(kBank);
  ASSERT_EQ(bank.size(), 174u);
  EXPECT_EQ(DoubleAt(bank, 8 + 4 + 13 + 1 + 0 * 8), 50.0);
  EXPECT_EQ(DoubleAt(bank, 8 + 4 + 13 + 1 + 7 * 8), 0.0);
}

TEST_F(Vst2Chunks, Vst3StateWithoutHeaderIsAProgram) {
  // The VST3 state is the parameter block followed by the bypass flag; its
  // first 64 bytes restore the same values.
  const double values[8] = {0.0, 100.0, 0.1, 1.0, 0.1, -60.0, 10.0, 0.0};
  Bytes vst3_state = ParameterBlock(values);
  PutInt32(vst3_state, 0);
  ASSERT_EQ(vst3_state.size(), 68u);
  EXPECT_EQ(SetChunk(kProgram, Bytes(vst3_state.begin(), vst3_state.begin() + 64)), 1);
  EXPECT_EQ(GetChunk(kProgram), Concat(Header(), ParameterBlock(values)));
  // A bank without the header is read the same way.
  const double more[8] = {1.0, 2.0, 3.0, 4.0, 5.0, -50.0, 6.0, -3.0};
  EXPECT_EQ(SetChunk(kBank, ParameterBlock(more)), 1);
  EXPECT_EQ(GetChunk(kProgram), Concat(Header(), ParameterBlock(more)));
}

TEST_F(Vst2Chunks, ValuesOutsideTheRangeAreClamped) {
  // Limits differ by parameter: -5.0 becomes 0.0 at index 0 but 1.0 at index 1. Clamping does not
  // count as failure, so the answer stays 1.
  const double values[8] = {-5.0, -5.0, 1000.0, 0.0, 1e300, -1e9, 0.5, 3.0};
  EXPECT_EQ(SetChunk(kProgram, Concat(Header(), ParameterBlock(values))), 1);
  const double clamped[8] = {0.0, 1.0, 100.0, 1.0, 100.0, -60.0, 1.0, 0.0};
  EXPECT_EQ(GetChunk(kProgram), Concat(Header(), ParameterBlock(clamped)));
}

TEST_F(Vst2Chunks, ExtraBytesAreIgnored) {
  const double values[8] = {20.0, 20.0, 20.0, 20.0, 20.0, -20.0, 3.0, -3.0};
  Bytes chunk = Concat(Header(), ParameterBlock(values));
  chunk.insert(chunk.end(), 100, 0xAB);
  EXPECT_EQ(SetChunk(kProgram, chunk), 1);
  EXPECT_EQ(GetChunk(kProgram), Concat(Header(), ParameterBlock(values)));
}

TEST_F(Vst2Chunks, BankRestoresNamesValuesAndReselectsTheCurrentProgram) {
  const double first[8] = {1.0, 2.0, 3.0, 4.0, 5.0, -21.0, 7.0, -0.5};
  const double second[8] = {11.0, 12.0, 13.0, 14.0, 15.0, -22.0, 8.0, -1.5};
  Bytes bank = Header();
  PutSlot(bank, "Alpha", true, first);
  PutSlot(bank, "Beta", true, second);
  EXPECT_EQ(SetChunk(kBank, bank), 1);
  EXPECT_EQ(plugin->Text(vst2::op::kGetProgramNameIndexed, 0), "Alpha");
  EXPECT_EQ(plugin->Text(vst2::op::kGetProgramNameIndexed, 1), "Beta");
  // Were the old live values stored into slot 0 during the reselection, this would show -30.0.
  EXPECT_EQ(Display(5), "-21.0") << "program 0 is selected again";
  EXPECT_EQ(GetChunk(kBank), bank);
}

TEST_F(Vst2Chunks, BankSlotNotInitialisedKeepsItsValuesButDropsThem) {
  const double first[8] = {1.0, 2.0, 3.0, 4.0, 5.0, -21.0, 7.0, -0.5};
  Bytes bank = Header();
  PutSlot(bank, "Alpha", true, first);
  PutSlot(bank, "Beta", false, first);
  EXPECT_EQ(SetChunk(kBank, bank), 1);
  const Bytes written = GetChunk(kBank);
  Bytes expected = Header();
  PutSlot(expected, "Alpha", true, first);
  PutSlot(expected, "Beta", false, first);
  // 91 bytes: 82 up to the end of Alpha's values, then only length, name and flag for Beta.
  ASSERT_EQ(expected.size(), 8u + 4 + 5 + 1 + 64 + 4 + 4 + 1);
  EXPECT_EQ(written, expected);
}

TEST_F(Vst2Chunks, ShortBankReadsTheSlotsItHolds) {
  const double first[8] = {1.0, 2.0, 3.0, 4.0, 5.0, -21.0, 7.0, -0.5};
  Bytes bank = Header();
  PutSlot(bank, "Alpha", true, first);
  PutInt32(bank, 4);
  bank.push_back('B');  // the second name is cut off
  EXPECT_EQ(SetChunk(kBank, bank), 0);
  EXPECT_EQ(plugin->Text(vst2::op::kGetProgramNameIndexed, 0), "Alpha");
  EXPECT_EQ(Display(5), "-21.0");
  // The slot where the data ended keeps its flag and its values.
  const Bytes written = GetChunk(kBank);
  size_t at = 8;
  for (int slot = 0; slot < 2; ++slot) {
    ASSERT_LE(at + 4, written.size());
    int32_t length;
    // Copied rather than cast because names leave offsets unaligned: the second slot starts at 82.
    std::memcpy(&length, written.data() + at, 4);
    at += 4 + static_cast<size_t>(length);
    ASSERT_LT(at, written.size());
    ASSERT_EQ(written[at], 1) << "slot " << slot;
    at += 1;
    ASSERT_LE(at + 64, written.size());
    // Slot 0 took its value from the data, while slot 1 still has the default.
    EXPECT_EQ(DoubleAt(written, at + 5 * 8), slot == 0 ? -21.0 : -30.0);
    at += 64;
  }
  EXPECT_EQ(at, written.size());
}

TEST_F(Vst2Chunks, EmptyOrMissingDataChangesNothing) {
  const Bytes before = GetChunk(kBank);
  // Only one byte stands behind the pointer, so reading the claimed length would run past it. The
  // last size, 2^40, has its low 32 bits zero and so also shows what happens to a length too big
  // for 32 bits.
  uint8_t byte = 0x74;
  EXPECT_EQ(plugin->Dispatch(vst2::op::kSetChunk, kProgram, 0, &byte), 0);
  EXPECT_EQ(plugin->Dispatch(vst2::op::kSetChunk, kBank, 0, &byte), 0);
  EXPECT_EQ(plugin->Dispatch(vst2::op::kSetChunk, kProgram, -72, &byte), 0);
  EXPECT_EQ(plugin->Dispatch(vst2::op::kSetChunk, kProgram, 72, nullptr), 0);
  EXPECT_EQ(plugin->Dispatch(vst2::op::kSetChunk, kBank, intptr_t{1} << 40, &byte), 0);
  EXPECT_EQ(GetChunk(kBank), before);
}

TEST_F(Vst2Chunks, HeaderWithoutVersionRestoresNothing) {
  const Bytes before = GetChunk(kProgram);
  // The first six of the header's eight bytes.
  EXPECT_EQ(SetChunk(kProgram, {0x74, 0x66, 0x66, 0x70, 0x00, 0x00}), 0);
  EXPECT_EQ(GetChunk(kProgram), before);
}

TEST_F(Vst2Chunks, DamagedDataIsReadSafely) {
  // The fixed seed gives the same sequence each run, so a failing round can be repeated.
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    const int size = 1 + static_cast<int>(random() % 200);
    Bytes junk(static_cast<size_t>(size));
    for (uint8_t& b : junk) b = static_cast<uint8_t>(random());
    const Bytes header = Header();
    // Even rounds start with a valid header to get past its check; the minimum covers junk shorter
    // than 8 bytes. With the choice by thirds below, both chunk kinds occur with and without a
    // header.
    if (round % 2 == 0) std::copy(header.begin(), header.begin() + std::min<size_t>(8, junk.size()), junk.begin());
    const intptr_t answer = SetChunk(round % 3 == 0 ? kProgram : kBank, junk);
    EXPECT_TRUE(answer == 0 || answer == 1);
  }
  // Whatever was read, every parameter is inside its range and chunks still work.
  for (int i = 0; i < 8; ++i) {
    const float n = plugin->GetParameter(i);
    // A NaN restored from the noise would fail here too, since it compares false with everything.
    EXPECT_GE(n, 0.0f);
    EXPECT_LE(n, 1.0f);
  }
  EXPECT_EQ(GetChunk(kProgram).size(), 72u);
}

}  // namespace
}  // namespace vst2test

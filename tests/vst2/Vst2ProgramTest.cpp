// Program names and selection.

#include <gtest/gtest.h>

#include <string>

#include "tests/vst2/Vst2StartedPluginTest.h"

namespace vst2test {
namespace {

// Wraps the program opcodes so that tests read like host actions. The current program, its name
// and the indexed names are asked from the plug-in each time and not remembered here.
class Vst2Programs : public Vst2StartedPluginTest {
 protected:
  std::string Name(int index) { return plugin->Text(vst2::op::kGetProgramNameIndexed, index); }
  std::string CurrentName() { return plugin->Text(vst2::op::kGetProgramName); }
  intptr_t Current() { return plugin->Dispatch(vst2::op::kGetProgram); }
  // The dispatcher answers 0 for refused programs too, so a test has to read Current() to learn
  // whether the selection took place.
  void Select(intptr_t program) { EXPECT_EQ(plugin->Dispatch(vst2::op::kSetProgram, 0, program), 0); }
  void Rename(const char* name) {
    EXPECT_EQ(plugin->Dispatch(vst2::op::kSetProgramName, 0, 0, const_cast<char*>(name)), 0);
  }
  void SetText(int index, const char* text) {
    plugin->Dispatch(vst2::op::kString2Parameter, index, 0, const_cast<char*>(text));
  }
};

TEST_F(Vst2Programs, FactoryProgramsInOrder) {
  EXPECT_EQ(plugin->Record()->num_programs, 2);
  EXPECT_EQ(Name(0), "Serial Shaper");
  EXPECT_EQ(Name(1), "Parallel Shaper");
  EXPECT_EQ(Current(), 0);
  EXPECT_EQ(CurrentName(), "Serial Shaper");
}

TEST_F(Vst2Programs, SelectionFollowsTheValueArgument) {
  Select(1);
  EXPECT_EQ(Current(), 1);
  EXPECT_EQ(CurrentName(), "Parallel Shaper");
  Select(0);
  EXPECT_EQ(Current(), 0);
  // -1 and 2 lie just outside the two programs, and 1 << 33 needs more than 32 bits. Each must
  // leave program 0 selected.
  for (intptr_t invalid : {intptr_t{-1}, intptr_t{2}, intptr_t{1} << 33}) {
    Select(invalid);
    EXPECT_EQ(Current(), 0) << invalid;
  }
}

TEST_F(Vst2Programs, EditsStayWithTheProgramTheyWereMadeIn) {
  SetText(5, "-45");
  Select(1);
  // Program 1 still shows its own -30.0, so the -45 typed in program 0 did not leak across. The
  // steps below check the way back and that both edits survive together.
  EXPECT_EQ(Display(5), "-30.0");
  SetText(5, "-55");
  Select(0);
  EXPECT_EQ(Display(5), "-45.0");
  Select(1);
  EXPECT_EQ(Display(5), "-55.0");
}

TEST_F(Vst2Programs, RenamingTheCurrentProgram) {
  Rename("My Sound");
  EXPECT_EQ(CurrentName(), "My Sound");
  EXPECT_EQ(Name(0), "My Sound");
  EXPECT_EQ(Name(1), "Parallel Shaper");
}

TEST_F(Vst2Programs, EmptyNameKeepsTheNameButStoresTheValues) {
  SetText(0, "77");
  Rename("");
  EXPECT_EQ(CurrentName(), "Serial Shaper");
  SetText(0, "12");
  Select(1);
  Select(0);
  // The 12 was entered after the last rename, so the rename cannot have stored it; it has to
  // survive the switch to program 1 and back.
  EXPECT_EQ(Display(0), "12.0") << "switching programs stores the edits too";
}

TEST_F(Vst2Programs, LongNamesAreCutToTheBuffer) {
  const std::string long_name(100, 'x');
  Rename(long_name.c_str());
  int written = 0;
  // A limit of 24 bytes leaves room for 23 characters and the closing NUL.
  EXPECT_EQ(plugin->Text(vst2::op::kGetProgramName, 0, 24, &written), std::string(23, 'x'));
  EXPECT_LE(written, 24);
  EXPECT_EQ(plugin->Text(vst2::op::kGetProgramNameIndexed, 0, 24, &written), std::string(23, 'x'));
  EXPECT_LE(written, 24);
  // The whole name is kept and travels in the bank.
  void* bank = nullptr;
  const intptr_t size = plugin->Dispatch(vst2::op::kGetChunk, 0, 0, &bank);
  // A bank with the factory names takes 174 bytes. Replacing the 13 characters of "Serial Shaper"
  // by 100 gives 261.
  EXPECT_EQ(size, 174 - 13 + 100);
}

TEST_F(Vst2Programs, RenameWithoutATextChangesNothing) {
  EXPECT_EQ(plugin->Dispatch(vst2::op::kSetProgramName, 0, 0, nullptr), 0);
  EXPECT_EQ(CurrentName(), "Serial Shaper");
}

TEST_F(Vst2Programs, SelectingASlotThatHoldsNothingMakesAUserPreset) {
  // A bank whose second slot is not initialised.
  std::vector<uint8_t> bank = {0x74, 0x66, 0x66, 0x70, 0x00, 0x00, 0x01, 0x00};
  void* data = nullptr;
  const intptr_t size = plugin->Dispatch(vst2::op::kGetChunk, 0, 0, &data);
  ASSERT_EQ(size, 174);
  // Keeps the 8 header bytes and the whole first slot: 4 for the name length, 13 for the name, 1
  // flag and 64 for the values, 82 together.
  bank.assign(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + 8 + 82);
  // Name length 5 in little-endian order, the name, then a zero flag. A slot with a cleared flag
  // carries no values, so the bank ends here, at 100 bytes.
  const uint8_t empty_slot[] = {5, 0, 0, 0, 'E', 'm', 'p', 't', 'y', 0};
  bank.insert(bank.end(), std::begin(empty_slot), std::end(empty_slot));
  ASSERT_EQ(plugin->Dispatch(vst2::op::kSetChunk, 0, static_cast<intptr_t>(bank.size()), bank.data()), 1);
  EXPECT_EQ(Name(1), "Empty");
  Select(1);
  EXPECT_EQ(Current(), 1);
  // Loading kept the name from the bank; it is the selection that replaces it with a generated
  // one.
  EXPECT_EQ(Name(1), "user preset 1");
}

}  // namespace
}  // namespace vst2test

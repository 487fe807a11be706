// Program names and selection, on every binary.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "tests/vst2/Vst2Plugins.h"
#include "tests/vst2/Vst2StartedPluginTest.h"

namespace vst2test {
namespace {

class Vst2Programs : public Vst2StartedPlugin {
 protected:
  std::string Name(int index) { return plugin->Text(vst2::op::kGetProgramNameIndexed, index); }
  std::string CurrentName() { return plugin->Text(vst2::op::kGetProgramName); }
  intptr_t Current() { return plugin->Dispatch(vst2::op::kGetProgram); }
  void Select(intptr_t program) { EXPECT_EQ(plugin->Dispatch(vst2::op::kSetProgram, 0, program), 0); }
  void Rename(const char* name) {
    EXPECT_EQ(plugin->Dispatch(vst2::op::kSetProgramName, 0, 0, const_cast<char*>(name)), 0);
  }
  intptr_t BankSize() {
    void* bank = nullptr;
    return plugin->Dispatch(vst2::op::kGetChunk, 0, 0, &bank);
  }
};

TEST_P(Vst2Programs, FactoryProgramsInOrder) {
  const int count = static_cast<int>(Case().programs.size());
  EXPECT_EQ(plugin->Record()->num_programs, count);
  for (int i = 0; i < count; ++i) EXPECT_EQ(Name(i), Case().programs[static_cast<size_t>(i)]);
  EXPECT_EQ(Current(), 0);
  EXPECT_EQ(CurrentName(), Case().programs[0]);
}

TEST_P(Vst2Programs, SelectionFollowsTheValueArgument) {
  const intptr_t last = static_cast<intptr_t>(Case().programs.size()) - 1;
  Select(last);
  EXPECT_EQ(Current(), last);
  EXPECT_EQ(CurrentName(), Case().programs.back());
  Select(0);
  EXPECT_EQ(Current(), 0);
  for (intptr_t invalid : {intptr_t{-1}, last + 1, intptr_t{1} << 33}) {
    Select(invalid);
    EXPECT_EQ(Current(), 0) << invalid;
  }
}

// Without chunks a host saves programs as parameter values: the edits stay with
// the program they were made in. A plug-in saving chunks keeps its programs as
// they were stored.
// Softness (7): no factory program sets it, so each starts at its default.
TEST_P(Vst2Programs, EditsStayWithTheProgramTheyWereMadeInUnlessChunksCarryThem) {
  const bool kept = !Case().chunks;
  SetText(7, "-1.5");
  Select(1);
  EXPECT_EQ(Display(7), "-2.0");
  SetText(7, "-3.5");
  Select(0);
  EXPECT_EQ(Display(7), kept ? "-1.5" : "-2.0");
  Select(1);
  EXPECT_EQ(Display(7), kept ? "-3.5" : "-2.0");
}

TEST_P(Vst2Programs, RenamingTheCurrentProgram) {
  Rename("My Sound");
  EXPECT_EQ(CurrentName(), "My Sound");
  EXPECT_EQ(Name(0), "My Sound");
  EXPECT_EQ(Name(1), Case().programs[1]);
}

TEST_P(Vst2Programs, EmptyNameKeepsTheNameButStoresTheValues) {
  SetText(0, "77");
  Rename("");
  EXPECT_EQ(CurrentName(), Case().programs[0]);
  Select(1);
  Select(0);
  EXPECT_EQ(Display(0), "77.0") << "the rename stored the edits";
}

TEST_P(Vst2Programs, LongNamesAreCutToTheBuffer) {
  const intptr_t before = BankSize();
  const std::string long_name(100, 'x');
  Rename(long_name.c_str());
  int written = 0;
  EXPECT_EQ(plugin->Text(vst2::op::kGetProgramName, 0, 24, &written), std::string(23, 'x'));
  EXPECT_LE(written, 24);
  EXPECT_EQ(plugin->Text(vst2::op::kGetProgramNameIndexed, 0, 24, &written), std::string(23, 'x'));
  EXPECT_LE(written, 24);
  // The whole name is kept and travels in the bank.
  EXPECT_EQ(BankSize(), before - static_cast<intptr_t>(std::strlen(Case().programs[0])) + 100);
}

TEST_P(Vst2Programs, RenameWithoutATextChangesNothing) {
  EXPECT_EQ(plugin->Dispatch(vst2::op::kSetProgramName, 0, 0, nullptr), 0);
  EXPECT_EQ(CurrentName(), Case().programs[0]);
}

// A host learns of a program's values as of any other change: an automate call
// for each parameter the program changed, with its new value, then one display
// update. The current program chosen again is loaded again (a user who turned a
// knob gets the program back), and told the same way.
TEST_P(Vst2Programs, ChoosingAProgramAutomatesEveryValueItChanges) {
  const intptr_t last = static_cast<intptr_t>(Case().programs.size()) - 1;
  struct Choice {
    const char* what;
    intptr_t program;
  };
  for (const Choice& choice : {Choice{"the current program again", 0},
                               Choice{"another program", last},
                               Choice{"that one again", last}}) {
    SCOPED_TRACE(choice.what);
    ASSERT_TRUE(SetText(7, "-1.5"));  // Softness, which no program sets
    std::vector<float> before;
    for (int i = 0; i < Case().parameters; ++i) before.push_back(plugin->GetParameter(i));
    plugin->ClearCalls();
    Select(choice.program);
    EXPECT_EQ(Display(7), "-2.0");
    std::vector<int> changed;
    for (int i = 0; i < Case().parameters; ++i) {
      if (plugin->GetParameter(i) != before[static_cast<size_t>(i)]) changed.push_back(i);
    }
    const std::vector<HostCall> automated = plugin->CallsWithOpcode(vst2::host_op::kAutomate);
    ASSERT_EQ(automated.size(), changed.size());
    for (size_t k = 0; k < changed.size(); ++k) {
      EXPECT_EQ(automated[k].index, changed[k]);
      EXPECT_EQ(automated[k].opt, plugin->GetParameter(changed[k])) << changed[k];
    }
    EXPECT_EQ(plugin->CallsWithOpcode(vst2::host_op::kUpdateDisplay).size(), 1u);
  }
  // An invalid number selects nothing and tells nothing.
  plugin->ClearCalls();
  Select(last + 1);
  EXPECT_TRUE(plugin->Calls().empty());
}

// A host writing back each value as it read it (VST2's values are single
// precision) leaves a program's exact values: the program chunk stays the same.
TEST_P(Vst2Programs, WritingBackTheValuesReadLeavesAProgramExact) {
  for (intptr_t program = 0; program < static_cast<intptr_t>(Case().programs.size()); ++program) {
    SCOPED_TRACE(Case().programs[static_cast<size_t>(program)]);
    Select(program);
    const std::vector<uint8_t> exact = plugin->GetChunk(1);
    for (int i = 0; i < Case().parameters; ++i) plugin->SetParameter(i, plugin->GetParameter(i));
    EXPECT_EQ(plugin->GetChunk(1), exact);
  }
}

// A host restoring a session may select the stored program and then hand over
// the stored chunk, right after setting the values it keeps itself (Ardour 7.3
// does). That program change belongs to the restore: a chunk taken replaces its
// values, a chunk refused (here one holding NaN) leaves the host's values from
// before it, and either way the host is told the values that stand. A program
// change followed by anything that stores or changes values first stands, as a
// user's choice does. Softness (7) is the host's value, -1.5; the stored chunk
// holds -3.5.
TEST_P(Vst2Programs, AProgramChangeRightBeforeASetChunkBelongsToTheRestore) {
  const intptr_t last = static_cast<intptr_t>(Case().programs.size()) - 1;
  ASSERT_TRUE(SetText(7, "-3.5"));
  const std::vector<uint8_t> stored = plugin->GetChunk(1);
  std::vector<uint8_t> damaged = stored;
  // Softness's value: pair 7 of the codec state, or the eighth double after the header.
  const size_t at = Case().chunks ? 12 + 12 * 7 + 4 : 8 + 8 * 7;
  ASSERT_GE(damaged.size(), at + 8);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::memcpy(damaged.data() + at, &nan, sizeof nan);
  enum class Between { kNothing, kAValueSet, kTheStateStored };
  struct Restore {
    const char* what;
    intptr_t program;
    Between between;
    bool taken;
    const char* softness;  // null: the program's own
  };
  const Restore restores[] = {
      {"the current program, a chunk refused", 0, Between::kNothing, false, "-1.5"},
      {"the current program, a chunk taken", 0, Between::kNothing, true, "-3.5"},
      {"a value set in between, a chunk refused", 0, Between::kAValueSet, false, nullptr},
      {"the state stored in between, a chunk refused", 0, Between::kTheStateStored, false, nullptr},
      {"another program, a chunk refused", last, Between::kNothing, false, "-1.5"},
  };
  for (const Restore& r : restores) {
    SCOPED_TRACE(r.what);
    Select(r.program);
    const std::string programs_own = Display(7);
    ASSERT_TRUE(SetText(7, "-1.5"));
    plugin->ClearCalls();
    Select(r.program);
    if (r.between == Between::kAValueSet) plugin->SetParameter(0, 0.25f);
    if (r.between == Between::kTheStateStored) plugin->GetChunk(0);
    EXPECT_EQ(plugin->SetChunk(1, r.taken ? stored : damaged), r.taken ? 1 : 0);
    EXPECT_EQ(Display(7), r.softness != nullptr ? r.softness : programs_own);
    EXPECT_EQ(Current(), r.program);
    // The host's last word on each value it was told of is the value that
    // stands; Softness changed in every case.
    std::vector<float> told(static_cast<size_t>(Case().parameters),
                            std::numeric_limits<float>::quiet_NaN());
    for (const HostCall& call : plugin->CallsWithOpcode(vst2::host_op::kAutomate)) {
      if (call.index >= 0 && call.index < Case().parameters)
        told[static_cast<size_t>(call.index)] = call.opt;
    }
    EXPECT_FALSE(std::isnan(told[7]));
    for (int i = 0; i < Case().parameters; ++i) {
      const float value = told[static_cast<size_t>(i)];
      if (!std::isnan(value)) {
        EXPECT_EQ(value, plugin->GetParameter(i)) << i;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Plugins, Vst2Programs, ::testing::ValuesIn(PluginCases()), CaseName);

using Vst2BrindlePrograms = Vst2StartedPluginTest;

TEST_F(Vst2BrindlePrograms, SelectingASlotThatHoldsNothingMakesAUserPreset) {
  // A bank whose second slot is not initialised.
  std::vector<uint8_t> bank = {0x74, 0x66, 0x66, 0x70, 0x00, 0x00, 0x01, 0x00};
  void* data = nullptr;
  const intptr_t size = plugin->Dispatch(vst2::op::kGetChunk, 0, 0, &data);
  ASSERT_EQ(size, 174);
  bank.assign(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + 8 + 82);
  const uint8_t empty_slot[] = {5, 0, 0, 0, 'E', 'm', 'p', 't', 'y', 0};
  bank.insert(bank.end(), std::begin(empty_slot), std::end(empty_slot));
  ASSERT_EQ(plugin->Dispatch(vst2::op::kSetChunk, 0, static_cast<intptr_t>(bank.size()), bank.data()), 1);
  EXPECT_EQ(plugin->Text(vst2::op::kGetProgramNameIndexed, 1), "Empty");
  EXPECT_EQ(plugin->Dispatch(vst2::op::kSetProgram, 0, 1), 0);
  EXPECT_EQ(plugin->Dispatch(vst2::op::kGetProgram), 1);
  EXPECT_EQ(plugin->Text(vst2::op::kGetProgramNameIndexed, 1), "user preset 1");
}

}  // namespace
}  // namespace vst2test

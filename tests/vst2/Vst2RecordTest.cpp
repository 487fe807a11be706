// The module's exports and the effect record it hands to hosts.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "tests/hosts/vst2/Vst2TestHost.h"

namespace vst2test {
namespace {

template <typename T>
T FieldAt(const vst2::EffectRecord* record, size_t offset) {
  T value;
  std::memcpy(&value, reinterpret_cast<const unsigned char*>(record) + offset, sizeof(T));
  return value;
}

TEST(Vst2Module, LoadsAndExportsBothEntryNames) {
  ASSERT_TRUE(BrindleModule().Loaded()) << BrindleModule().Error();
  EXPECT_NE(BrindleModule().Entry("VSTPluginMain"), nullptr);
  EXPECT_NE(BrindleModule().Entry("main"), nullptr);
}

TEST(Vst2Module, ExportsNothingButTheEntries) {
  // The dynamic symbol table as binutils reads it: defined symbols only.
  const std::string command = std::string("nm -D --defined-only --format=posix '") +
                              BRINDLE_VST2_MODULE + "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::set<std::string> functions;
  char line[1024];
  while (std::fgets(line, sizeof(line), pipe) != nullptr) {
    char name[1024];
    char type = 0;
    if (std::sscanf(line, "%1023s %c", name, &type) == 2 && (type == 'T' || type == 'W' ||
                                                             type == 'D' || type == 'B' ||
                                                             type == 'V' || type == 'R' ||
                                                             type == 'u' || type == 'i'))
      functions.insert(name);
  }
  ASSERT_EQ(pclose(pipe), 0);
  EXPECT_EQ(functions, (std::set<std::string>{"VSTPluginMain", "main"}));
}

class Vst2Record : public ::testing::TestWithParam<const char*> {};

TEST_P(Vst2Record, HoldsTheEffectsIdentity) {
  ASSERT_TRUE(BrindleModule().Loaded()) << BrindleModule().Error();
  Vst2Instance instance(BrindleModule().Entry(GetParam()));
  ASSERT_TRUE(instance.Valid());
  const vst2::EffectRecord* record = instance.Record();

  // The magic compared as an integer and as the bytes in memory.
  EXPECT_EQ(record->magic, 0x56737450);
  const unsigned char magic_bytes[4] = {0x50, 0x74, 0x73, 0x56};
  EXPECT_EQ(std::memcmp(record, magic_bytes, 4), 0);

  EXPECT_EQ(FieldAt<int32_t>(record, 40), 2) << "programs";
  EXPECT_EQ(FieldAt<int32_t>(record, 44), 8) << "parameters";
  EXPECT_EQ(FieldAt<int32_t>(record, 48), 1) << "inputs";
  EXPECT_EQ(FieldAt<int32_t>(record, 52), 2) << "outputs";
  EXPECT_EQ(FieldAt<int32_t>(record, 80), 0) << "initial delay";
  EXPECT_EQ(FieldAt<int32_t>(record, 84), 0);
  EXPECT_EQ(FieldAt<int32_t>(record, 88), 0);
  EXPECT_EQ(FieldAt<float>(record, 92), 1.0f) << "io ratio";
  EXPECT_EQ(FieldAt<int32_t>(record, 112), 0x79767030) << "unique ID 'yvp0'";
  EXPECT_EQ(FieldAt<int32_t>(record, 116), 10100) << "version";
  EXPECT_EQ(FieldAt<intptr_t>(record, 72), 0) << "second host field";
  EXPECT_EQ(record->user, nullptr);
  EXPECT_NE(record->object, nullptr);

  EXPECT_NE(record->dispatcher, nullptr);
  EXPECT_NE(record->process, nullptr);
  EXPECT_NE(record->set_parameter, nullptr);
  EXPECT_NE(record->get_parameter, nullptr);
  EXPECT_NE(record->process_replacing, nullptr);
  EXPECT_NE(record->process_double_replacing, nullptr);
  EXPECT_NE(reinterpret_cast<void*>(record->process), reinterpret_cast<void*>(record->process_replacing));

  for (unsigned char byte : record->future) EXPECT_EQ(byte, 0);
}

TEST_P(Vst2Record, FlagsTellReplacingDoubleMonoAndTheEditorWhenThereIsOne) {
  Vst2Instance instance(BrindleModule().Entry(GetParam()));
  ASSERT_TRUE(instance.Valid());
  vst2::Rect* rect = nullptr;
  const bool has_editor = instance.Dispatch(vst2::op::kEditGetRect, 0, 0, &rect) == 1;
  EXPECT_EQ(instance.Record()->flags, has_editor ? 0x1019 : 0x1018);
  EXPECT_EQ(instance.Dispatch(vst2::op::kEditClose), has_editor ? 1 : 0);
  EXPECT_EQ(instance.Dispatch(vst2::op::kEditIdle), 0);
  EXPECT_EQ(instance.Record()->flags & 0x20, 0) << "state is not saved as chunks";
}

TEST_P(Vst2Record, EntryMakesNoHostCalls) {
  Vst2Instance instance(BrindleModule().Entry(GetParam()));
  ASSERT_TRUE(instance.Valid());
  EXPECT_TRUE(instance.Calls().empty());
}

INSTANTIATE_TEST_SUITE_P(EntryNames, Vst2Record, ::testing::Values("VSTPluginMain", "main"));

TEST(Vst2Module, EachEntryCallMakesItsOwnInstance) {
  Vst2Instance first(BrindleModule().Entry());
  Vst2Instance second(BrindleModule().Entry("main"));
  ASSERT_TRUE(first.Valid() && second.Valid());
  EXPECT_NE(first.Record(), second.Record());
  EXPECT_NE(first.Record()->object, second.Record()->object);
}

TEST(Vst2Module, WorksWithoutAHostCallback) {
  Vst2Instance instance(BrindleModule().Entry(), /*with_callback=*/false);
  ASSERT_TRUE(instance.Valid());
  instance.Start();
  EXPECT_EQ(instance.Dispatch(vst2::op::kGetVstVersion), 2400);
  float in[16] = {1.0f};
  float out0[16] = {};
  float out1[16] = {};
  float* ins[] = {in};
  float* outs[] = {out0, out1};
  instance.Record()->process_replacing(instance.Record(), ins, outs, 16);
  EXPECT_FLOAT_EQ(out0[0] + out1[0], 1.0f);
}

TEST(Vst2Module, LegacyEntryRefusesAnArgumentCount) {
  auto legacy = BrindleModule().Entry("main");
  ASSERT_NE(legacy, nullptr);
  EXPECT_EQ(legacy(reinterpret_cast<vst2::HostCallback>(static_cast<intptr_t>(1))), nullptr);
}

}  // namespace
}  // namespace vst2test

// Every binary's exports and the effect record it hands to hosts, and that the
// binaries carry exactly the module's plug-ins, one each.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "BrindleVersion.h"
#include "tests/vst2/Vst2Plugins.h"

namespace vst2test {
namespace {

// Reads by byte offset and not by member name: if the struct's layout shifted, the members would
// shift with it and still agree, but a fixed offset would not. The copy avoids alignment and
// aliasing trouble.
template <typename T>
T FieldAt(const vst2::EffectRecord* record, size_t offset) {
  T value;
  std::memcpy(&value, reinterpret_cast<const unsigned char*>(record) + offset, sizeof(T));
  return value;
}

TEST(Vst2Binaries, EachPluginOfTheModuleHasABinaryOfItsOwn) {
  // The cases, the build's binaries and the module's list name the same plug-ins.
  std::set<int32_t> listed, built, expected;
  std::set<std::string> names;
  for (const plug::PluginDescription* plugin : plug::ModulePlugins()) listed.insert(plugin->unique_id);
  for (const Vst2Binary& binary : Vst2Binaries()) {
    // The sets alone would hide a duplicate, because a second binary with the same ID collapses
    // into one entry and the comparisons below still hold. The insert result catches it.
    EXPECT_TRUE(built.insert(binary.unique_id).second) << binary.name << ": a second binary of its plug-in";
    EXPECT_TRUE(names.insert(binary.name).second) << binary.name;
  }
  for (const PluginCase& c : PluginCases()) expected.insert(c.unique_id);
  EXPECT_EQ(built, listed);
  EXPECT_EQ(expected, listed);
  // Hosts have stored the original's file name.
  const Vst2Binary* original = Vst2BinaryOf(plug::ModulePlugins()[0]->unique_id);
  ASSERT_NE(original, nullptr);
  // The original is whichever plug-in stands first in the module's list, so putting another one in
  // front of it fails here.
  EXPECT_EQ(original->name, "brindle_vst2");
}

using Vst2Modules = ::testing::TestWithParam<PluginCase>;

TEST_P(Vst2Modules, CarriesItsPluginUnderItsName) {
  const Vst2Binary* binary = Vst2BinaryOf(GetParam().unique_id);
  ASSERT_NE(binary, nullptr);
  // The unique ID links the three sources: the build's binary is looked up by it, and the record
  // from the loaded module must then carry it along with the case's effect name.
  EXPECT_EQ(binary->name, GetParam().binary);
  Vst2Module* module = ModuleOfCase(GetParam());
  ASSERT_NE(module, nullptr);
  Vst2Instance instance(module->Entry());
  ASSERT_TRUE(instance.Valid());
  EXPECT_EQ(instance.Record()->unique_id, GetParam().unique_id);
  EXPECT_EQ(instance.Text(vst2::op::kGetEffectName), GetParam().name);
}

TEST_P(Vst2Modules, LoadsAndExportsBothEntryNames) {
  Vst2Module* module = ModuleOfCase(GetParam());
  ASSERT_NE(module, nullptr);
  EXPECT_NE(module->Entry("VSTPluginMain"), nullptr);
  EXPECT_NE(module->Entry("main"), nullptr);
}

TEST_P(Vst2Modules, ExportsNothingButTheEntries) {
  const Vst2Binary* binary = Vst2BinaryOf(GetParam().unique_id);
  ASSERT_NE(binary, nullptr);
  // The dynamic symbol table as binutils reads it: defined symbols only.
  const std::string command = "nm -D --defined-only --format=posix '" + binary->path + "' 2>/dev/null";
  // This starts a shell, so it succeeds even where nm is not installed. The exit status from
  // pclose below is what tells that the listing worked.
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::set<std::string> functions;
  char line[1024];
  while (std::fgets(line, sizeof(line), pipe) != nullptr) {
    char name[1024];
    char type = 0;
    // A line begins with the symbol's name and its type letter, as in "main T 1a40 2c". The widths
    // leave room for the terminator, and types not listed here, such as absolute symbols, are not
    // counted.
    if (std::sscanf(line, "%1023s %c", name, &type) == 2 && (type == 'T' || type == 'W' ||
                                                             type == 'D' || type == 'B' ||
                                                             type == 'V' || type == 'R' ||
                                                             type == 'u' || type == 'i'))
      functions.insert(name);
  }
  ASSERT_EQ(pclose(pipe), 0);
  // Equality works both ways: one leaked symbol fails, and so does a missing entry.
  EXPECT_EQ(functions, (std::set<std::string>{"VSTPluginMain", "main"}));
}

TEST_P(Vst2Modules, EachEntryCallMakesItsOwnInstance) {
  Vst2Module* module = ModuleOfCase(GetParam());
  ASSERT_NE(module, nullptr);
  Vst2Instance first(module->Entry());
  Vst2Instance second(module->Entry("main"));
  // Both instances are alive at once, so different addresses really mean separate objects; after a
  // release an address could be reused.
  ASSERT_TRUE(first.Valid() && second.Valid());
  EXPECT_NE(first.Record(), second.Record());
  EXPECT_NE(first.Record()->object, second.Record()->object);
}

TEST_P(Vst2Modules, WorksWithoutAHostCallback) {
  const PluginCase& c = GetParam();
  Vst2Module* module = ModuleOfCase(c);
  ASSERT_NE(module, nullptr);
  // The instance gets no host callback, so starting, answering and processing all have to cope
  // without one.
  Vst2Instance instance(module->Entry(), /*with_callback=*/false);
  ASSERT_TRUE(instance.Valid());
  instance.Start();
  EXPECT_EQ(instance.Dispatch(vst2::op::kGetVstVersion), 2400);
  ChannelBuffers<float> in(c.inputs, 16), out(c.outputs, 16);
  // One impulse per input at frame 0, with heights 1, 1/2, 1/3 and so on, so that inputs mixed up
  // with each other would not add up.
  for (int channel = 0; channel < c.inputs; ++channel) in[channel][0] = 1.0f / static_cast<float>(channel + 1);
  instance.Record()->process_replacing(instance.Record(), in.At(0), out.At(0), 16);
  EXPECT_LT(LargestPartsError(c, in, out), 1e-6);
}

TEST_P(Vst2Modules, LegacyEntryRefusesAnArgumentCount) {
  Vst2Module* module = ModuleOfCase(GetParam());
  ASSERT_NE(module, nullptr);
  auto legacy = module->Entry("main");
  ASSERT_NE(legacy, nullptr);
  // A C runtime that starts main as a program passes an argument count, here 1, where a host
  // passes its callback. The entry has to recognise such a value without calling it. It is called
  // directly because no instance is expected that would need closing.
  EXPECT_EQ(legacy(reinterpret_cast<vst2::HostCallback>(static_cast<intptr_t>(1))), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Plugins, Vst2Modules, ::testing::ValuesIn(PluginCases()), CaseName);

// Each binary's record, through either entry name.
struct RecordCase {
  // The case is held by value; the entry name points to a string literal, which lives as long as
  // the program.
  PluginCase plugin;
  const char* entry;
};

std::vector<RecordCase> RecordCases() {
  std::vector<RecordCase> cases;
  for (const PluginCase& c : PluginCases()) {
    // The two entries of a plug-in follow each other, so plug-in number p gives cases 2p and 2p +
    // 1.
    for (const char* entry : {"VSTPluginMain", "main"}) cases.push_back({c, entry});
  }
  return cases;
}

// Holds one instance made through the entry name under test. It is never started, so the tests see
// the record just as the entry returned it.
class Vst2Record : public ::testing::TestWithParam<RecordCase> {
 protected:
  void SetUp() override {
    // Checked first because the flags test reads the description without testing it for null.
    ASSERT_NE(DescriptionOf(Plugin()), nullptr);
    module_ = ModuleOfCase(Plugin());
    ASSERT_NE(module_, nullptr);
    instance = std::make_unique<Vst2Instance>(module_->Entry(GetParam().entry));
    ASSERT_TRUE(instance->Valid());
  }
  const PluginCase& Plugin() const { return GetParam().plugin; }

  std::unique_ptr<Vst2Instance> instance;

 private:
  Vst2Module* module_ = nullptr;
};

TEST_P(Vst2Record, HoldsTheEffectsIdentity) {
  const vst2::EffectRecord* record = instance->Record();

  // The magic compared as an integer and as the bytes in memory.
  EXPECT_EQ(record->magic, 0x56737450);
  // The lowest byte comes first, so 0x56737450 lies in memory as 50 74 73 56; this holds on
  // little-endian machines only.
  const unsigned char magic_bytes[4] = {0x50, 0x74, 0x73, 0x56};
  EXPECT_EQ(std::memcmp(record, magic_bytes, 4), 0);

  // These fixed offsets suit a build with 8-byte pointers: the pointer-sized field at 72 ends
  // exactly where the delay at 80 begins.
  EXPECT_EQ(FieldAt<int32_t>(record, 40), static_cast<int32_t>(Plugin().programs.size())) << "programs";
  EXPECT_EQ(FieldAt<int32_t>(record, 44), Plugin().parameters) << "parameters";
  EXPECT_EQ(FieldAt<int32_t>(record, 48), Plugin().inputs) << "inputs";
  EXPECT_EQ(FieldAt<int32_t>(record, 52), Plugin().outputs) << "outputs";
  EXPECT_EQ(FieldAt<int32_t>(record, 80), 0) << "initial delay";
  EXPECT_EQ(FieldAt<int32_t>(record, 84), 0);
  EXPECT_EQ(FieldAt<int32_t>(record, 88), 0);
  EXPECT_EQ(FieldAt<float>(record, 92), 1.0f) << "io ratio";
  EXPECT_EQ(FieldAt<int32_t>(record, 112), Plugin().unique_id) << "unique ID";
  // Version 1.2.3 gives 10203. Minor and patch have to stay below 100, or versions collide:
  // 1.100.0 would give 20000, the same as 2.0.0.
  EXPECT_EQ(FieldAt<int32_t>(record, 116), BRINDLE_VERSION_MAJOR * 10000 + BRINDLE_VERSION_MINOR * 100 + BRINDLE_VERSION_PATCH) << "version";
  EXPECT_EQ(FieldAt<intptr_t>(record, 72), 0) << "second host field";
  EXPECT_EQ(record->user, nullptr);
  EXPECT_NE(record->object, nullptr);

  EXPECT_NE(record->dispatcher, nullptr);
  EXPECT_NE(record->process, nullptr);
  EXPECT_NE(record->set_parameter, nullptr);
  EXPECT_NE(record->get_parameter, nullptr);
  EXPECT_NE(record->process_replacing, nullptr);
  EXPECT_NE(record->process_double_replacing, nullptr);
  // One accumulates and the other replaces, so a single function in both places could not serve
  // both.
  EXPECT_NE(reinterpret_cast<void*>(record->process), reinterpret_cast<void*>(record->process_replacing));

  for (unsigned char byte : record->future) EXPECT_EQ(byte, 0);
}

TEST_P(Vst2Record, FlagsTellReplacingDoubleMonoChunksAndTheEditorWhenThereIsOne) {
  // The editor as the description has it: the flag follows when an editor joins.
  const bool has_editor = DescriptionOf(Plugin())->has_editor;
  // Both replacing entries are expected of every plug-in; the other flags are added from the
  // description and the case, so a new plug-in needs no change here.
  int32_t expected = vst2::flags::kCanReplacing | vst2::flags::kCanDoubleReplacing;
  if (has_editor) expected |= vst2::flags::kHasEditor;
  if (Plugin().inputs == 1) expected |= vst2::flags::kCanMono;
  if (Plugin().chunks) expected |= vst2::flags::kProgramChunks;
  EXPECT_EQ(instance->Record()->flags, expected);
  if (Plugin().unique_id == 0x79767030) {
    // A literal, because the expectation above is built from the same constants as the code: a
    // changed constant would move both sides together, but not this number.
    EXPECT_EQ(instance->Record()->flags, 0x1019) << "as hosts have stored it";
  }

  vst2::Rect* rect = nullptr;
  EXPECT_EQ(instance->Dispatch(vst2::op::kEditGetRect, 0, 0, &rect), has_editor ? 1 : 0);
  // No editor was opened before this, yet closing still answers 1 when the plug-in has one.
  EXPECT_EQ(instance->Dispatch(vst2::op::kEditClose), has_editor ? 1 : 0);
  EXPECT_EQ(instance->Dispatch(vst2::op::kEditIdle), 0);
  // Opening is tried only without an editor, since the parent passed is a plain int and not a
  // window that an editor could attach to.
  if (!has_editor) {
    int parent = 0;
    EXPECT_EQ(instance->Dispatch(vst2::op::kEditOpen, 0, 0, &parent), 0);
  }
}

// Relies on SetUp making the instance without starting it, so that no calls from a start get into
// the list.
TEST_P(Vst2Record, EntryMakesNoHostCalls) { EXPECT_TRUE(instance->Calls().empty()); }

INSTANTIATE_TEST_SUITE_P(Entries, Vst2Record, ::testing::ValuesIn(RecordCases()),
                         [](const ::testing::TestParamInfo<RecordCase>& info) {
                           // CaseName expects the info of a plain plug-in case, so one is put
                           // together from the inner case and the index. The entry is appended
                           // because test names must be unique and each plug-in appears twice.
                           std::string name = CaseName({info.param.plugin, info.index});
                           return name + "_" + info.param.entry;
                         });

}  // namespace
}  // namespace vst2test

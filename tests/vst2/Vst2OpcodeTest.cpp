// Every dispatcher opcode the binaries answer, with its answer, driven through
// the binary interface: the original Brindle's texts as hosts have shown them,
// and every binary's from its plug-in's description.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "BrindleVersion.h"
#include "tests/vst2/Vst2Plugins.h"
#include "tests/vst2/Vst2StartedPluginTest.h"

namespace vst2test {
namespace {

using Vst2BrindleOpcodes = Vst2StartedPluginTest;
using Vst2Opcodes = Vst2StartedPlugin;

// One text query and what it must bring back. The return value is listed per row because it
// differs by opcode: names, units, displays and the current program's name (5) answer 0, while the
// identity texts and the indexed program names (29) answer 1.
struct TextCase {
  int32_t opcode;
  int32_t index;
  const char* text;
  intptr_t answer;
  int limit;  // bytes the plug-in may write, NUL included
};

// The display rows hold the default values, so they are true only for an instance whose parameters
// have not been moved yet. The opcodes are bare numbers here, which pins the binary interface
// itself rather than the header's constants.
const TextCase kTextCases[] = {
    // Parameter names: the whole name.
    {8, 0, "Power", 0, 32},
    {8, 1, "Attack", 0, 32},
    {8, 2, "Attack Ratio", 0, 32},
    {8, 3, "Release", 0, 32},
    {8, 4, "Release Ratio", 0, 32},
    {8, 5, "Threshold", 0, 32},
    {8, 6, "Slope", 0, 32},
    {8, 7, "Softness", 0, 32},
    // Units.
    {6, 0, "ms", 0, 8},
    {6, 1, "ms", 0, 8},
    {6, 2, "%", 0, 8},
    {6, 3, "ms", 0, 8},
    {6, 4, "%", 0, 8},
    {6, 5, "dB", 0, 8},
    {6, 6, "-", 0, 8},
    {6, 7, "-", 0, 8},
    // Display texts of the defaults.
    {7, 0, "10.0", 0, 8},
    {7, 1, "10.0", 0, 8},
    {7, 2, "10.0", 0, 8},
    {7, 3, "10.0", 0, 8},
    {7, 4, "100.0", 0, 8},
    {7, 5, "-30.0", 0, 8},
    {7, 6, "2.0", 0, 8},
    {7, 7, "-2.0", 0, 8},
    // Identity.
    {45, 0, "Brindle", 1, 32},
    {47, 0, "Dunmarsh", 1, 64},
    {48, 0, "", 1, 64},
    // Programs.
    {5, 0, "Serial Shaper", 0, 24},
    {29, 0, "Serial Shaper", 1, 24},
    {29, 1, "Parallel Shaper", 1, 24},
};

// Runs the whole table against one instance. That works because these opcodes only read: no row
// may change what a later row sees.
TEST_F(Vst2BrindleOpcodes, TextOpcodesAnswerTheirTextsWithinTheBuffer) {
  for (const TextCase& c : kTextCases) {
    SCOPED_TRACE("opcode " + std::to_string(c.opcode) + " index " + std::to_string(c.index));
    int written = 0;
    // No row expects -99, so an answer that was never filled in cannot pass for a real one.
    intptr_t answer = -99;
    // The 256 passed here is well above the largest limit in the table, 64. A plug-in that writes
    // more than its opcode allows therefore shows up in the written count.
    EXPECT_EQ(plugin->Text(c.opcode, c.index, 256, &written, &answer), c.text);
    EXPECT_EQ(answer, c.answer);
    EXPECT_LE(written, c.limit);
  }
}

// Compares the binary's answers with the description list linked into the test, so a new parameter
// is covered without editing this test. Only the count comes from the hand-written case.
TEST_P(Vst2Opcodes, ParameterTextsAreTheDescriptions) {
  const plug::PluginDescription& description = Description();
  // This has to be an assertion that stops the test: the loop below indexes the description with
  // the case's count, and a longer count would read past its end.
  ASSERT_EQ(description.parameters.size(), Case().parameters);
  for (int i = 0; i < Case().parameters; ++i) {
    const plug::ParameterDescription& parameter = description.parameters[i];
    SCOPED_TRACE(parameter.name);
    int written = 0;
    EXPECT_EQ(plugin->Text(vst2::op::kGetParamName, i, 256, &written), parameter.name);
    EXPECT_LE(written, 32);
    // A choice's texts say it all: no unit.
    EXPECT_EQ(plugin->Text(vst2::op::kGetParamLabel, i, 256, &written), parameter.IsChoice() ? "" : parameter.unit);
    EXPECT_LE(written, 8);
    EXPECT_FALSE(Display(i).empty());
  }
}

// The expected texts come from the hand-written case and not from the description, so a name
// changed by accident in the description fails here.
TEST_P(Vst2Opcodes, IdentityAndProgramTexts) {
  int written = 0;
  intptr_t answer = 0;
  EXPECT_EQ(plugin->Text(vst2::op::kGetEffectName, 0, 256, &written, &answer), Case().name);
  EXPECT_EQ(answer, 1);
  EXPECT_LE(written, 32);
  EXPECT_EQ(plugin->Text(vst2::op::kGetVendorString, 0, 256, &written, &answer), "Dunmarsh");
  EXPECT_EQ(answer, 1);
  EXPECT_EQ(plugin->Text(vst2::op::kGetProductString, 0, 256, &written, &answer), "");
  EXPECT_EQ(answer, 1);
  // Nothing has selected another program since the start, so the current one is the first.
  EXPECT_EQ(plugin->Text(vst2::op::kGetProgramName, 0, 256, &written), Case().programs[0]);
  for (size_t i = 0; i < Case().programs.size(); ++i) {
    EXPECT_EQ(plugin->Text(vst2::op::kGetProgramNameIndexed, static_cast<int32_t>(i), 256, &written, &answer),
              Case().programs[i]);
    EXPECT_EQ(answer, 1);
    EXPECT_LE(written, 24);
  }
}

// An index that names no parameter must leave the text buffer alone for units (6), displays (7)
// and names (8) alike. The case's own count is the first index past the end, for example 8 for
// Brindle and 13 for Brindle Shaper Stereo.
TEST_P(Vst2Opcodes, OutOfRangeParameterIndexesWriteNothing) {
  for (int32_t opcode : {6, 7, 8}) {
    for (int32_t index : {-1, Case().parameters, 1000}) {
      // Both results start at -1, so the zeros expected below must come from the call.
      int written = -1;
      intptr_t answer = -1;
      plugin->Text(opcode, index, 64, &written, &answer);
      EXPECT_EQ(written, 0) << opcode << " " << index;
      EXPECT_EQ(answer, 0);
    }
  }
}

// The answer is what tells a missing program from a present one: 0 here, against 1 for each
// existing index in the test above.
TEST_P(Vst2Opcodes, ProgramNameOfAMissingProgramIsEmpty) {
  for (int32_t index : {-1, static_cast<int32_t>(Case().programs.size()), 99}) {
    intptr_t answer = -1;
    EXPECT_EQ(plugin->Text(29, index, 64, nullptr, &answer), "");
    EXPECT_EQ(answer, 0);
  }
}

// One numeric query: every dispatcher argument except the pointer, which the test passes as null,
// and the exact return value.
struct NumberCase {
  int32_t opcode;
  int32_t index;
  intptr_t value;
  float opt;
  intptr_t answer;
};

// The rows are sent in this order to one instance, and some of them set state: the sample rate and
// block size come first, then processing goes off and on again. A version of 1.2.3 would answer 1
// * 10000 + 2 * 100 + 3 = 10203. The automation rows reach index 12 and -1 on purpose: the answer
// is 1 even for a plug-in with only eight parameters, so the index plays no part in it.
const NumberCase kNumberCases[] = {
    {vst2::op::kIdentify, 0, 0, 0.0f, 0x4E764566},
    {vst2::op::kGetPlugCategory, 0, 0, 0.0f, 1},
    {vst2::op::kGetVendorVersion, 0, 0, 0.0f, BRINDLE_VERSION_MAJOR * 10000 + BRINDLE_VERSION_MINOR * 100 + BRINDLE_VERSION_PATCH},
    {vst2::op::kGetTailSize, 0, 0, 0.0f, 0},
    {vst2::op::kGetVstVersion, 0, 0, 0.0f, 2400},
    {vst2::op::kGetProgram, 0, 0, 0.0f, 0},
    {vst2::op::kCanBeAutomated, 0, 0, 0.0f, 1},
    {vst2::op::kCanBeAutomated, 7, 0, 0.0f, 1},
    {vst2::op::kCanBeAutomated, 8, 0, 0.0f, 1},
    {vst2::op::kCanBeAutomated, 12, 0, 0.0f, 1},
    {vst2::op::kCanBeAutomated, -1, 0, 0.0f, 1},
    {vst2::op::kSetSampleRate, 0, 0, 48000.0f, 0},
    {vst2::op::kSetBlockSize, 0, 256, 0.0f, 0},
    {vst2::op::kMainsChanged, 0, 0, 0.0f, 0},
    {vst2::op::kMainsChanged, 0, 1, 0.0f, 0},
    {vst2::op::kOpen, 0, 0, 0.0f, 0},
    // Opcodes the module does not handle answer 0.
    {vst2::op::kGetVu, 0, 0, 0.0f, 0},
    {vst2::op::kEditDraw, 0, 0, 0.0f, 0},
    {vst2::op::kEditTop, 0, 0, 0.0f, 0},
    {vst2::op::kGetNumProgramCategories, 0, 0, 0.0f, 0},
    {vst2::op::kCopyProgram, 0, 0, 0.0f, 0},
    {vst2::op::kConnectInput, 0, 1, 0.0f, 0},
    {vst2::op::kConnectOutput, 1, 1, 0.0f, 0},
    {vst2::op::kGetCurrentPosition, 0, 0, 0.0f, 0},
    {vst2::op::kProcessVarIo, 0, 0, 0.0f, 0},
    {vst2::op::kSetBlockSizeAndSampleRate, 0, 512, 44100.0f, 0},
    {vst2::op::kSetBypass, 0, 1, 0.0f, 0},
    {vst2::op::kGetErrorText, 0, 0, 0.0f, 0},
    {vst2::op::kIdle, 0, 0, 0.0f, 0},
    {vst2::op::kGetParameterProperties, 0, 0, 0.0f, 0},
    {vst2::op::kKeysRequired, 0, 0, 0.0f, 0},
    {vst2::op::kEditKeyDown, 65, 0, 0.0f, 0},
    {vst2::op::kSetEditKnobMode, 0, 2, 0.0f, 0},
    {vst2::op::kBeginSetProgram, 0, 0, 0.0f, 0},
    {vst2::op::kEndSetProgram, 0, 0, 0.0f, 0},
    {vst2::op::kShellGetNextPlugin, 0, 0, 0.0f, 0},
    {vst2::op::kStartProcess, 0, 0, 0.0f, 0},
    {vst2::op::kStopProcess, 0, 0, 0.0f, 0},
    {vst2::op::kSetProcessPrecision, 0, 1, 0.0f, 0},
    {vst2::op::kGetNumMidiInputChannels, 0, 0, 0.0f, 0},
    {vst2::op::kGetNumMidiOutputChannels, 0, 0, 0.0f, 0},
    {80, 0, 0, 0.0f, 0},
    {-1, 0, 0, 0.0f, 0},
    {0x7FFFFFFF, 0, 0, 0.0f, 0},
};

// Nothing is reset between rows, so a new row that changes the program or a parameter can affect
// the rows after it and must be placed with that in mind.
TEST_P(Vst2Opcodes, NumberOpcodesAnswerTheirValues) {
  for (const NumberCase& c : kNumberCases) {
    EXPECT_EQ(plugin->Dispatch(c.opcode, c.index, c.value, nullptr, c.opt), c.answer)
        << "opcode " << c.opcode << " index " << c.index;
  }
}

// These opcodes read from or write to the pointer argument, so each must check it before use and
// answer 0. Text to parameter is missing from the list because it answers 1 without a text; it is
// checked on its own at the end.
TEST_P(Vst2Opcodes, PointerOpcodesWithoutAPointerAnswerZero) {
  for (int32_t opcode : {4, 5, 6, 7, 8, 13, 14, 23, 25, 29, 33, 34, 45, 47, 48, 50, 51, 66, 69}) {
    EXPECT_EQ(plugin->Dispatch(opcode, 0, 0, nullptr), 0) << "opcode " << opcode;
  }
  // Set chunk with a byte count but no data.
  EXPECT_EQ(plugin->Dispatch(vst2::op::kSetChunk, 0, 72, nullptr), 0);
  // Text to parameter without a text: accepted, nothing changes.
  const float before = plugin->GetParameter(0);
  EXPECT_EQ(plugin->Dispatch(vst2::op::kString2Parameter, 0, 0, nullptr), 1);
  EXPECT_EQ(plugin->GetParameter(0), before);
}

// A feature name a host may ask about, and the exact answer. The value 0xBEEF0000 does not fit a
// signed 32-bit integer, so the table needs a 64-bit intptr_t, and an answer narrowed to 32 bits
// and sign-extended would compare unequal.
struct CanDoCase {
  const char* feature;
  intptr_t answer;
};

// The last row is a known name with one letter added: it must answer 0, so comparing only the
// beginning of the name is not enough.
const CanDoCase kCanDoCases[] = {
    {"receiveVstTimeInfo", 1},
    {"hasCockosExtensions", 0xBEEF0000},
    {"hasCockosViewAsConfig", 0xBEEF0000},
    {"sendVstEvents", 0},
    {"sendVstMidiEvent", 0},
    {"receiveVstEvents", 0},
    {"receiveVstMidiEvent", 0},
    {"receiveVstMidiEvents", 0},
    {"sendVstMidiEvents", 0},
    {"bypass", 0},
    {"plugAsChannelInsert", 0},
    {"offline", 0},
    {"", 0},
    {"hasCockosExtensionsX", 0},
};

TEST_P(Vst2Opcodes, CanDoAnswers) {
  for (const CanDoCase& c : kCanDoCases) {
    // The cast only satisfies the dispatcher's untyped pointer. The names are string literals, so
    // the plug-in must not write through it.
    EXPECT_EQ(plugin->Dispatch(vst2::op::kCanDo, 0, 0, const_cast<char*>(c.feature)), c.answer)
        << c.feature;
  }
}

// Asks for each pin and for indexes on both sides of the list, so the same loop checks the
// contents of real pins and the refusal of the others.
TEST_P(Vst2Opcodes, PinsAreTheChannelsOfTheBuses) {
  for (const bool output : {false, true}) {
    const int32_t opcode = output ? vst2::op::kGetOutputProperties : vst2::op::kGetInputProperties;
    const std::vector<PinCase>& pins = output ? Case().output_pins : Case().input_pins;
    // Guards the indexing below, and catches a case whose pin list and channel count disagree.
    ASSERT_EQ(static_cast<int>(pins.size()), output ? Case().outputs : Case().inputs);
    // With a single pin the indexes run from -5 to 2, and only 0 exists.
    for (int32_t index = -5; index <= static_cast<int32_t>(pins.size()) + 1; ++index) {
      SCOPED_TRACE((output ? "output pin " : "input pin ") + std::to_string(index));
      vst2::PinProperties pin;
      // The fill serves both outcomes. For a missing pin any changed byte betrays a write; for a
      // real pin the empty short label and the zeroed future bytes can only come from the plug-in.
      std::memset(&pin, 0x7F, sizeof(pin));
      const bool exists = index >= 0 && index < static_cast<int32_t>(pins.size());
      EXPECT_EQ(plugin->Dispatch(opcode, index, 0, &pin), exists ? 1 : 0);
      if (!exists) {
        // Nothing written.
        const auto* bytes = reinterpret_cast<const unsigned char*>(&pin);
        for (size_t i = 0; i < sizeof(pin); ++i) ASSERT_EQ(bytes[i], 0x7F);
        continue;
      }
      const PinCase& expected = pins[static_cast<size_t>(index)];
      EXPECT_STREQ(pin.label, expected.label);
      EXPECT_EQ(pin.flags, expected.flags);
      EXPECT_EQ(pin.arrangement_type, expected.arrangement);
      EXPECT_STREQ(pin.short_label, "");
      for (uint8_t byte : pin.future) EXPECT_EQ(byte, 0);
    }
  }
}

// Checks the arrangements the plug-in hands out, then that it accepts others. The case's pin table
// is the reference for both the pin test and this one, so the names a host gets by either route
// must agree.
TEST_P(Vst2Opcodes, SpeakerArrangementsFollowTheBuses) {
  vst2::SpeakerArrangement* in = nullptr;
  vst2::SpeakerArrangement* out = nullptr;
  // The plug-in returns two pointers: the input side goes through the address carried in the value
  // argument, the output side through the pointer argument. The test reads the arrangements in
  // place and does not free them.
  EXPECT_EQ(plugin->Dispatch(vst2::op::kGetSpeakerArrangement, 0, reinterpret_cast<intptr_t>(&in), &out), 1);
  ASSERT_NE(in, nullptr);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(in->type, Case().input_arrangement);
  EXPECT_EQ(in->num_channels, Case().inputs);
  // The arrangement spans all outputs and can differ from that of each pin's bus: Brindle Stereo's
  // output pins each say 1, but its four channels together say -2.
  EXPECT_EQ(out->type, Case().output_arrangement);
  EXPECT_EQ(out->num_channels, Case().outputs);
  // Each speaker is named after its channel; a stereo pair is left, right.
  for (const bool output : {false, true}) {
    const vst2::SpeakerArrangement& arrangement = output ? *out : *in;
    const std::vector<PinCase>& pins = output ? Case().output_pins : Case().input_pins;
    for (int c = 0; c < arrangement.num_channels; ++c) {
      // In Left has arrangement 1 and flags 3, so bit 2 is set and its speaker type is 1. In Right
      // has flags 1 and gets 2. Brindle's Transient has arrangement -2 and gets 0, whatever its
      // flags.
      const PinCase& pin = pins[static_cast<size_t>(c)];
      EXPECT_STREQ(arrangement.speakers[c].name, pin.label);
      // Left and right in a stereo pair, a mono speaker otherwise.
      const int32_t type = pin.arrangement != 1 ? 0 : (pin.flags & 2) != 0 ? 1 : 2;
      EXPECT_EQ(arrangement.speakers[c].type, type) << pin.label;
    }
  }

  // Setting is accepted with any arrangement, and with only one side given.
  vst2::SpeakerArrangement mono{};
  mono.type = 0;
  mono.num_channels = 1;
  vst2::SpeakerArrangement stereo{};
  stereo.type = 1;
  stereo.num_channels = 2;
  // One input and two outputs do not match Brindle Stereo's two and four, yet the answer is still
  // 1. It is therefore no sign that the buses changed.
  EXPECT_EQ(plugin->Dispatch(vst2::op::kSetSpeakerArrangement, 0, reinterpret_cast<intptr_t>(&mono), &stereo), 1);
  EXPECT_EQ(plugin->Dispatch(vst2::op::kSetSpeakerArrangement, 0, 0, &stereo), 1);
  EXPECT_EQ(plugin->Dispatch(vst2::op::kSetSpeakerArrangement, 0, reinterpret_cast<intptr_t>(&mono), nullptr), 1);
}

// The index selects the request, the value argument names the parameter and the float argument
// carries the normalised value to format.
TEST_P(Vst2Opcodes, VendorSpecificFormatsAnyNormalisedValue) {
  // Index 7: display text of the float argument for the parameter in value.
  int written = 0;
  intptr_t answer = 0;
  // The threshold runs from -60 to -20, so 0 and 1 give its two ends. Power has shape 2 over 0 to
  // 100, so 0.5 gives 0.5 * 0.5 * 100 = 25.0 further down.
  EXPECT_EQ(plugin->Text(vst2::op::kVendorSpecific, 7, 256, &written, &answer, 5, 0.0f), "-60.0");
  // This answer marks the request as understood, which matters when the text itself is empty, as
  // it is for a parameter outside the list.
  EXPECT_EQ(answer, 0xBEEF);
  EXPECT_EQ(plugin->Text(vst2::op::kVendorSpecific, 7, 256, &written, &answer, 5, 1.0f), "-20.0");
  EXPECT_EQ(plugin->Text(vst2::op::kVendorSpecific, 7, 256, &written, &answer, 0, 0.5f), "25.0");
  EXPECT_LE(written, 24);
  // A parameter outside the list: an empty text, still answered.
  EXPECT_EQ(plugin->Text(vst2::op::kVendorSpecific, 7, 256, &written, &answer, Case().parameters, 0.5f), "");
  EXPECT_EQ(answer, 0xBEEF);
  // The current value is untouched.
  EXPECT_EQ(plugin->Text(vst2::op::kGetParamDisplay, 5), "-30.0");

  // Index 8: a choice is not continuous; every other parameter is.
  for (intptr_t parameter = -1; parameter <= Case().parameters; ++parameter) {
    // The range is tested before the description is read, since the loop deliberately includes -1
    // and the first index past the end. Both expect 0. For Brindle Shaper, with 12 parameters,
    // only index 10 expects 0xBEEF.
    const bool choice = parameter >= 0 && parameter < Case().parameters &&
                        Description().parameters[static_cast<int>(parameter)].IsChoice();
    EXPECT_EQ(plugin->Dispatch(vst2::op::kVendorSpecific, 8, parameter), choice ? 0xBEEF : 0) << parameter;
  }
  // Range queries and scale factors are not understood.
  double range[2] = {0, 0};
  // The index is a signed 32-bit argument, so the constant is cast to keep its bits.
  EXPECT_EQ(plugin->Dispatch(vst2::op::kVendorSpecific, static_cast<int32_t>(0xDEADBEF0), 0, range), 0);
  EXPECT_EQ(plugin->Dispatch(vst2::op::kVendorSpecific, vst2::FourChar('P', 'r', 'e', 'S'),
                             vst2::FourChar('A', 'e', 'C', 's'), nullptr, 2.0f),
            0);
  EXPECT_EQ(plugin->Dispatch(vst2::op::kVendorSpecific, 45, 0x50, range), 0);
}

TEST_P(Vst2Opcodes, MidiKeyNameIsCleared) {
  vst2::MidiKeyName name{};
  // The buffer starts with a text, so the empty string found afterwards proves the plug-in wrote
  // there even though it answers 0.
  std::strcpy(name.key_name, "C4");
  EXPECT_EQ(plugin->Dispatch(vst2::op::kGetMidiKeyName, 0, 0, &name), 0);
  EXPECT_STREQ(name.key_name, "");
}

// Needs an instance of its own, because the fixture's has been started already and its first
// opening is over.
TEST_P(Vst2Opcodes, OpenAsksTheHostForItsNameOnce) {
  Vst2Instance fresh(module->Entry());
  ASSERT_TRUE(fresh.Valid());
  fresh.Dispatch(vst2::op::kOpen);
  fresh.Dispatch(vst2::op::kOpen);
  EXPECT_EQ(fresh.CallsWithOpcode(vst2::host_op::kGetProductString).size(), 1u);
  EXPECT_EQ(fresh.CallsWithOpcode(vst2::host_op::kGetVendorVersion).size(), 1u);
  // This covers everything the host recorded, not just the two queries above. A host tells its
  // plug-ins apart by this record, so a call with null or another instance's record would be
  // misattributed.
  for (const HostCall& call : fresh.Calls()) EXPECT_EQ(call.effect, fresh.Record());
}

// A host that only scans may ask for these without opening the plug-in, so they must not depend on
// anything set up by the open opcode.
TEST_P(Vst2Opcodes, StaticOpcodesAnswerBeforeOpen) {
  Vst2Instance fresh(module->Entry());
  ASSERT_TRUE(fresh.Valid());
  EXPECT_EQ(fresh.Dispatch(vst2::op::kGetPlugCategory), 1);
  EXPECT_EQ(fresh.Text(vst2::op::kGetEffectName), Case().name);
  EXPECT_EQ(fresh.Dispatch(vst2::op::kGetVstVersion), 2400);
}

// Sends a note on, a sysex event, a null entry and a note off in one list. Only the two notes come
// back, in order and each in a host call of its own.
TEST_P(Vst2Opcodes, MidiEventsAreEchoedOneByOne) {
  vst2::MidiEvent note_on{};
  note_on.type = vst2::kMidiEventType;
  note_on.byte_size = 24;  // REAPER's size: not trusted
  note_on.delta_frames = 5;
  note_on.midi_data[0] = 0x90;
  note_on.midi_data[1] = 60;
  note_on.midi_data[2] = 100;
  note_on.detune = 12;
  // The copy keeps the note number 60 and the velocity 100, so only the delta and the status byte
  // tell the two echoes apart.
  vst2::MidiEvent note_off = note_on;
  note_off.delta_frames = 9;
  note_off.midi_data[0] = 0x80;
  vst2::MidiSysexEvent sysex{};
  sysex.type = vst2::kSysexEventType;
  sysex.byte_size = sizeof(sysex);
  unsigned char dump[] = {0xF0, 0x7E, 0xF7};
  sysex.dump_bytes = 3;
  sysex.sysex_dump = dump;

  // Laid out like the interface's event list, but with room for four pointers. The plug-in reads
  // it through an untyped pointer, so the order and types of the members must match what it
  // expects.
  struct {
    int32_t num_events;
    intptr_t reserved;
    vst2::Event* events[4];
  } list{4, 0, {reinterpret_cast<vst2::Event*>(&note_on), reinterpret_cast<vst2::Event*>(&sysex),
                nullptr, reinterpret_cast<vst2::Event*>(&note_off)}};

  // Drops the calls recorded during the start, so the count below covers this list alone.
  plugin->ClearCalls();
  EXPECT_EQ(plugin->Dispatch(vst2::op::kProcessEvents, 0, 0, &list), 1);
  const std::vector<HostCall> echoes = plugin->CallsWithOpcode(vst2::host_op::kProcessEvents);
  // The expected arrays below hold two entries, so a different count has to stop the test before
  // they are indexed.
  ASSERT_EQ(echoes.size(), 2u);
  const unsigned char expected_status[] = {0x90, 0x80};
  const int32_t expected_delta[] = {5, 9};
  for (size_t i = 0; i < echoes.size(); ++i) {
    ASSERT_EQ(echoes[i].midi.size(), 1u);
    const vst2::MidiEvent& echo = echoes[i].midi[0];
    EXPECT_EQ(echo.type, 1);
    // The note went in with a byte size of 24 and comes back with 32: the echo carries the full
    // size and does not repeat the sender's.
    EXPECT_EQ(echo.byte_size, 32);
    EXPECT_EQ(echo.delta_frames, expected_delta[i]);
    EXPECT_EQ(echo.midi_data[0], expected_status[i]);
    EXPECT_EQ(echo.midi_data[1], 60);
    EXPECT_EQ(echo.midi_data[2], 100);
  }

  // An empty list is still a list.
  list.num_events = 0;
  EXPECT_EQ(plugin->Dispatch(vst2::op::kProcessEvents, 0, 0, &list), 1);
  // A negative count is answered like an empty list, although the pointers are still in place.
  list.num_events = -3;
  EXPECT_EQ(plugin->Dispatch(vst2::op::kProcessEvents, 0, 0, &list), 1);
}

// A valid rate or block size answers 0 as well, so the return value cannot show a rejection. The
// block processed at the end checks that the instance still works.
TEST_P(Vst2Opcodes, BadRatesAndBlockSizesAreIgnored) {
  for (float rate : {0.0f, -44100.0f, NAN, INFINITY}) {
    EXPECT_EQ(plugin->Dispatch(vst2::op::kSetSampleRate, 0, 0, nullptr, rate), 0);
  }
  // The last size has its only set bit above the low 32, so narrowing it to 32 bits before the
  // range check would turn it into 0.
  for (intptr_t frames : {intptr_t{0}, intptr_t{-1}, intptr_t{1} << 40}) {
    EXPECT_EQ(plugin->Dispatch(vst2::op::kSetBlockSize, 0, frames), 0);
  }
  // Still processing sensibly.
  ChannelBuffers<float> in(Case().inputs, 300, 0.5f), out(Case().outputs, 300, NAN);
  plugin->Record()->process_replacing(plugin->Record(), in.At(0), out.At(0), 300);
  // The parts add up only while the first program is active: for the shapers that is the neutral
  // one, where the output equals the input.
  EXPECT_LT(LargestPartsError(Case(), in, out), 1e-6);
}

TEST_P(Vst2Opcodes, DispatcherRefusesARecordThatIsNotOurs) {
  // A full copy with just the magic changed: every other field is valid, so the refusal can only
  // rest on the magic.
  vst2::EffectRecord forged = *plugin->Record();
  forged.magic = 0;
  // The same opcode answers 2400 for the real record, so 0 here means refused.
  EXPECT_EQ(plugin->Record()->dispatcher(&forged, vst2::op::kGetVstVersion, 0, 0, nullptr, 0.0f), 0);
  EXPECT_EQ(plugin->Record()->dispatcher(nullptr, vst2::op::kGetVstVersion, 0, 0, nullptr, 0.0f), 0);
  EXPECT_EQ(plugin->Record()->get_parameter(nullptr, 0), 0.0f);
  plugin->Record()->set_parameter(nullptr, 0, 0.5f);
  // These last two calls return nothing to check; surviving them is the test. The buffers are null
  // with a count of 16, so the record has to be checked before any sample is touched.
  plugin->Record()->process_replacing(nullptr, nullptr, nullptr, 16);
}

// Runs each parameterised test once per binary. The Brindle text table is a plain fixture test and
// is not multiplied by this.
INSTANTIATE_TEST_SUITE_P(Plugins, Vst2Opcodes, ::testing::ValuesIn(PluginCases()), CaseName);

}  // namespace
}  // namespace vst2test

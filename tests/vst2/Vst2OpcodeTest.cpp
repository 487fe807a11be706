// Every dispatcher opcode the module answers, with its answer, driven through
// the binary interface.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tests/vst2/Vst2StartedPluginTest.h"

namespace vst2test {
namespace {

using Vst2Opcodes = Vst2StartedPluginTest;

struct TextCase {
  int32_t opcode;
  int32_t index;
  const char* text;
  intptr_t answer;
  int limit;  // bytes the plug-in may write, NUL included
};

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

TEST_F(Vst2Opcodes, TextOpcodesAnswerTheirTextsWithinTheBuffer) {
  for (const TextCase& c : kTextCases) {
    SCOPED_TRACE("opcode " + std::to_string(c.opcode) + " index " + std::to_string(c.index));
    int written = 0;
    intptr_t answer = -99;
    EXPECT_EQ(plugin->Text(c.opcode, c.index, 256, &written, &answer), c.text);
    EXPECT_EQ(answer, c.answer);
    EXPECT_LE(written, c.limit);
  }
}

TEST_F(Vst2Opcodes, OutOfRangeParameterIndexesWriteNothing) {
  for (int32_t opcode : {6, 7, 8}) {
    for (int32_t index : {-1, 8, 1000}) {
      int written = -1;
      intptr_t answer = -1;
      plugin->Text(opcode, index, 64, &written, &answer);
      EXPECT_EQ(written, 0) << opcode << " " << index;
      EXPECT_EQ(answer, 0);
    }
  }
}

TEST_F(Vst2Opcodes, ProgramNameOfAMissingProgramIsEmpty) {
  for (int32_t index : {-1, 2, 99}) {
    intptr_t answer = -1;
    EXPECT_EQ(plugin->Text(29, index, 64, nullptr, &answer), "");
    EXPECT_EQ(answer, 0);
  }
}

struct NumberCase {
  int32_t opcode;
  int32_t index;
  intptr_t value;
  float opt;
  intptr_t answer;
};

const NumberCase kNumberCases[] = {
    {vst2::op::kIdentify, 0, 0, 0.0f, 0x4E764566},
    {vst2::op::kGetPlugCategory, 0, 0, 0.0f, 1},
    {vst2::op::kGetVendorVersion, 0, 0, 0.0f, 10100},
    {vst2::op::kGetTailSize, 0, 0, 0.0f, 0},
    {vst2::op::kGetVstVersion, 0, 0, 0.0f, 2400},
    {vst2::op::kGetProgram, 0, 0, 0.0f, 0},
    {vst2::op::kCanBeAutomated, 0, 0, 0.0f, 1},
    {vst2::op::kCanBeAutomated, 7, 0, 0.0f, 1},
    {vst2::op::kCanBeAutomated, 8, 0, 0.0f, 1},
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

TEST_F(Vst2Opcodes, NumberOpcodesAnswerTheirValues) {
  for (const NumberCase& c : kNumberCases) {
    EXPECT_EQ(plugin->Dispatch(c.opcode, c.index, c.value, nullptr, c.opt), c.answer)
        << "opcode " << c.opcode << " index " << c.index;
  }
}

TEST_F(Vst2Opcodes, PointerOpcodesWithoutAPointerAnswerZero) {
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

struct CanDoCase {
  const char* feature;
  intptr_t answer;
};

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

TEST_F(Vst2Opcodes, CanDoAnswers) {
  for (const CanDoCase& c : kCanDoCases) {
    EXPECT_EQ(plugin->Dispatch(vst2::op::kCanDo, 0, 0, const_cast<char*>(c.feature)), c.answer)
        << c.feature;
  }
}

TEST_F(Vst2Opcodes, PinProperties) {
  struct PinCase {
    int32_t opcode;
    int32_t index;
    intptr_t answer;
    const char* label;
    int32_t flags;
  };
  const PinCase cases[] = {
      {33, 0, 1, "Input 1", 1},  {34, 0, 1, "Output 1", 3}, {34, 1, 1, "Output 2", 1},
      {33, 1, 0, nullptr, 0},    {33, -1, 0, nullptr, 0},   {34, 2, 0, nullptr, 0},
      {34, -5, 0, nullptr, 0},
  };
  for (const PinCase& c : cases) {
    SCOPED_TRACE("opcode " + std::to_string(c.opcode) + " pin " + std::to_string(c.index));
    vst2::PinProperties pin;
    std::memset(&pin, 0x7F, sizeof(pin));
    EXPECT_EQ(plugin->Dispatch(c.opcode, c.index, 0, &pin), c.answer);
    if (c.label == nullptr) {
      // Nothing written.
      const auto* bytes = reinterpret_cast<const unsigned char*>(&pin);
      for (size_t i = 0; i < sizeof(pin); ++i) ASSERT_EQ(bytes[i], 0x7F);
    } else {
      EXPECT_STREQ(pin.label, c.label);
      EXPECT_EQ(pin.flags, c.flags);
    }
  }
}

TEST_F(Vst2Opcodes, SpeakerArrangementsAreMonoInStereoOut) {
  vst2::SpeakerArrangement* in = nullptr;
  vst2::SpeakerArrangement* out = nullptr;
  EXPECT_EQ(plugin->Dispatch(vst2::op::kGetSpeakerArrangement, 0, reinterpret_cast<intptr_t>(&in), &out), 1);
  ASSERT_NE(in, nullptr);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(in->type, 0);
  EXPECT_EQ(in->num_channels, 1);
  EXPECT_EQ(out->type, 1);
  EXPECT_EQ(out->num_channels, 2);

  // Setting is accepted with any arrangement, and with only one side given.
  vst2::SpeakerArrangement mono{};
  mono.type = 0;
  mono.num_channels = 1;
  vst2::SpeakerArrangement stereo{};
  stereo.type = 1;
  stereo.num_channels = 2;
  EXPECT_EQ(plugin->Dispatch(vst2::op::kSetSpeakerArrangement, 0, reinterpret_cast<intptr_t>(&mono), &stereo), 1);
  EXPECT_EQ(plugin->Dispatch(vst2::op::kSetSpeakerArrangement, 0, 0, &stereo), 1);
  EXPECT_EQ(plugin->Dispatch(vst2::op::kSetSpeakerArrangement, 0, reinterpret_cast<intptr_t>(&mono), nullptr), 1);
}

TEST_F(Vst2Opcodes, VendorSpecificFormatsAnyNormalisedValue) {
  // Index 7: display text of the float argument for the parameter in value.
  int written = 0;
  intptr_t answer = 0;
  EXPECT_EQ(plugin->Text(vst2::op::kVendorSpecific, 7, 256, &written, &answer, 5, 0.0f), "-60.0");
  EXPECT_EQ(answer, 0xBEEF);
  EXPECT_EQ(plugin->Text(vst2::op::kVendorSpecific, 7, 256, &written, &answer, 5, 1.0f), "-20.0");
  EXPECT_EQ(plugin->Text(vst2::op::kVendorSpecific, 7, 256, &written, &answer, 0, 0.5f), "25.0");
  EXPECT_LE(written, 8);
  // A parameter outside the list: an empty text, still answered.
  EXPECT_EQ(plugin->Text(vst2::op::kVendorSpecific, 7, 256, &written, &answer, 8, 0.5f), "");
  EXPECT_EQ(answer, 0xBEEF);
  // The current value is untouched.
  EXPECT_EQ(plugin->Text(vst2::op::kGetParamDisplay, 5), "-30.0");

  // Index 8: every parameter is continuous.
  for (intptr_t parameter = -1; parameter <= 8; ++parameter)
    EXPECT_EQ(plugin->Dispatch(vst2::op::kVendorSpecific, 8, parameter), 0);
  // Range queries and scale factors are not understood.
  double range[2] = {0, 0};
  EXPECT_EQ(plugin->Dispatch(vst2::op::kVendorSpecific, static_cast<int32_t>(0xDEADBEF0), 0, range), 0);
  EXPECT_EQ(plugin->Dispatch(vst2::op::kVendorSpecific, vst2::FourChar('P', 'r', 'e', 'S'),
                             vst2::FourChar('A', 'e', 'C', 's'), nullptr, 2.0f),
            0);
  EXPECT_EQ(plugin->Dispatch(vst2::op::kVendorSpecific, 45, 0x50, range), 0);
}

TEST_F(Vst2Opcodes, MidiKeyNameIsCleared) {
  vst2::MidiKeyName name{};
  std::strcpy(name.key_name, "C4");
  EXPECT_EQ(plugin->Dispatch(vst2::op::kGetMidiKeyName, 0, 0, &name), 0);
  EXPECT_STREQ(name.key_name, "");
}

TEST_F(Vst2Opcodes, OpenAsksTheHostForItsNameOnce) {
  Vst2Instance fresh(BrindleModule().Entry());
  ASSERT_TRUE(fresh.Valid());
  fresh.Dispatch(vst2::op::kOpen);
  fresh.Dispatch(vst2::op::kOpen);
  EXPECT_EQ(fresh.CallsWithOpcode(vst2::host_op::kGetProductString).size(), 1u);
  EXPECT_EQ(fresh.CallsWithOpcode(vst2::host_op::kGetVendorVersion).size(), 1u);
  for (const HostCall& call : fresh.Calls()) EXPECT_EQ(call.effect, fresh.Record());
}

TEST_F(Vst2Opcodes, StaticOpcodesAnswerBeforeOpen) {
  Vst2Instance fresh(BrindleModule().Entry());
  ASSERT_TRUE(fresh.Valid());
  EXPECT_EQ(fresh.Dispatch(vst2::op::kGetPlugCategory), 1);
  EXPECT_EQ(fresh.Text(vst2::op::kGetEffectName), "Brindle");
  EXPECT_EQ(fresh.Dispatch(vst2::op::kGetVstVersion), 2400);
}

TEST_F(Vst2Opcodes, MidiEventsAreEchoedOneByOne) {
  vst2::MidiEvent note_on{};
  note_on.type = vst2::kMidiEventType;
  note_on.byte_size = 24;  // REAPER's size: not trusted
  note_on.delta_frames = 5;
  note_on.midi_data[0] = 0x90;
  note_on.midi_data[1] = 60;
  note_on.midi_data[2] = 100;
  note_on.detune = 12;
  vst2::MidiEvent note_off = note_on;
  note_off.delta_frames = 9;
  note_off.midi_data[0] = 0x80;
  vst2::MidiSysexEvent sysex{};
  sysex.type = vst2::kSysexEventType;
  sysex.byte_size = sizeof(sysex);
  unsigned char dump[] = {0xF0, 0x7E, 0xF7};
  sysex.dump_bytes = 3;
  sysex.sysex_dump = dump;

  struct {
    int32_t num_events;
    intptr_t reserved;
    vst2::Event* events[4];
  } list{4, 0, {reinterpret_cast<vst2::Event*>(&note_on), reinterpret_cast<vst2::Event*>(&sysex),
                nullptr, reinterpret_cast<vst2::Event*>(&note_off)}};

  plugin->ClearCalls();
  EXPECT_EQ(plugin->Dispatch(vst2::op::kProcessEvents, 0, 0, &list), 1);
  const std::vector<HostCall> echoes = plugin->CallsWithOpcode(vst2::host_op::kProcessEvents);
  ASSERT_EQ(echoes.size(), 2u);
  const unsigned char expected_status[] = {0x90, 0x80};
  const int32_t expected_delta[] = {5, 9};
  for (size_t i = 0; i < echoes.size(); ++i) {
    ASSERT_EQ(echoes[i].midi.size(), 1u);
    const vst2::MidiEvent& echo = echoes[i].midi[0];
    EXPECT_EQ(echo.type, 1);
    EXPECT_EQ(echo.byte_size, 32);
    EXPECT_EQ(echo.delta_frames, expected_delta[i]);
    EXPECT_EQ(echo.midi_data[0], expected_status[i]);
    EXPECT_EQ(echo.midi_data[1], 60);
    EXPECT_EQ(echo.midi_data[2], 100);
  }

  // An empty list is still a list.
  list.num_events = 0;
  EXPECT_EQ(plugin->Dispatch(vst2::op::kProcessEvents, 0, 0, &list), 1);
  list.num_events = -3;
  EXPECT_EQ(plugin->Dispatch(vst2::op::kProcessEvents, 0, 0, &list), 1);
}

TEST_F(Vst2Opcodes, BadRatesAndBlockSizesAreIgnored) {
  for (float rate : {0.0f, -44100.0f, NAN, INFINITY}) {
    EXPECT_EQ(plugin->Dispatch(vst2::op::kSetSampleRate, 0, 0, nullptr, rate), 0);
  }
  for (intptr_t frames : {intptr_t{0}, intptr_t{-1}, intptr_t{1} << 40}) {
    EXPECT_EQ(plugin->Dispatch(vst2::op::kSetBlockSize, 0, frames), 0);
  }
  // Still processing sensibly.
  std::vector<float> in(300, 0.5f), out0(300), out1(300);
  float* ins[] = {in.data()};
  float* outs[] = {out0.data(), out1.data()};
  plugin->Record()->process_replacing(plugin->Record(), ins, outs, 300);
  for (size_t i = 0; i < in.size(); ++i) {
    ASSERT_TRUE(std::isfinite(out0[i]) && std::isfinite(out1[i]));
    ASSERT_NEAR(out0[i] + out1[i], 0.5f, 1e-6f);
  }
}

TEST_F(Vst2Opcodes, DispatcherRefusesARecordThatIsNotOurs) {
  vst2::EffectRecord forged = *plugin->Record();
  forged.magic = 0;
  EXPECT_EQ(plugin->Record()->dispatcher(&forged, vst2::op::kGetVstVersion, 0, 0, nullptr, 0.0f), 0);
  EXPECT_EQ(plugin->Record()->dispatcher(nullptr, vst2::op::kGetVstVersion, 0, 0, nullptr, 0.0f), 0);
  EXPECT_EQ(plugin->Record()->get_parameter(nullptr, 0), 0.0f);
  plugin->Record()->set_parameter(nullptr, 0, 0.5f);
  plugin->Record()->process_replacing(nullptr, nullptr, nullptr, 16);
}

}  // namespace
}  // namespace vst2test

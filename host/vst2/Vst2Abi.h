/*
 * Fixes the shapes and numbers on which a separately built host and this plug-in must agree byte
 * for byte. The plug-in gives the host a pointer to an EffectRecord; the host calls the function
 * pointers stored in it and passes the record back as the first argument. Requests enter through
 * the dispatcher under an op code and go the other way through the HostCallback under a host_op
 * code, and the meaning of the untyped ptr argument depends on that code. Audio and single
 * parameter values bypass the dispatcher through function pointers of their own. A wrong layout
 * would compile and fail only inside a host, so the offsets are checked at compile time.
 */
#pragma once

// Our declarations of the VST2 binary interface (interface generation 2.4), for
// 64-bit targets. Every "int" of the interface is exactly 32 bits, every word
// that can carry a pointer is pointer sized; natural alignment, no packing.
// The static_asserts pin the layouts hosts depend on.

#include <cstddef>
#include <cstdint>

namespace vst2 {

// The offsets asserted below count 8 bytes for every pointer and intptr_t. With 4-byte pointers
// they would all shift, so such a build stops here with a readable message.
static_assert(sizeof(void*) == 8 && sizeof(intptr_t) == 8, "declared for 64-bit targets");

// Packs four characters with the first in the most significant byte: 'V' 0x56, 's' 0x73, 't' 0x74,
// 'P' 0x50 give 0x56737450. Each character passes through uint8_t first, because a negative char
// would otherwise sign-extend and set all the bits above its own byte. The shifts are done
// unsigned so that a first character of 0x80 or more does not overflow a signed int.
constexpr int32_t FourChar(char a, char b, char c, char d) {
  return static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint8_t>(a)) << 24) |
                              (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 16) |
                              (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 8) |
                              static_cast<uint32_t>(static_cast<uint8_t>(d)));
}

constexpr int32_t kEffectMagic = FourChar('V', 's', 't', 'P');  // 0x56737450
constexpr int32_t kInterfaceVersion = 2400;
constexpr int32_t kIdentifyAnswer = FourChar('N', 'v', 'E', 'f');  // 0x4E764566
// REAPER's answer for its own feature queries (can-do and vendor-specific).
constexpr intptr_t kCockosYes = 0xBEEF0000;
// Keep both answers in intptr_t. 0xBEEF0000 is larger than INT32_MAX, so passing kCockosYes
// through an int32_t and back would sign-extend it to 0xFFFFFFFFBEEF0000, which no longer compares
// equal.
constexpr intptr_t kCockosFilled = 0xBEEF;

// Declared ahead because the function pointer types take a pointer to the record, while the record
// itself has members of those types.
struct EffectRecord;

// Host callback ("audioMaster") and dispatcher share one signature.
using DispatcherProc = intptr_t (*)(EffectRecord* effect, int32_t opcode, int32_t index,
                                    intptr_t value, void* ptr, float opt);
using HostCallback = DispatcherProc;
using ProcessProc = void (*)(EffectRecord* effect, float** inputs, float** outputs,
                             int32_t frames);
using ProcessDoubleProc = void (*)(EffectRecord* effect, double** inputs, double** outputs,
                                   int32_t frames);
using SetParameterProc = void (*)(EffectRecord* effect, int32_t index, float value);
using GetParameterProc = float (*)(EffectRecord* effect, int32_t index);
// Module entry: VSTPluginMain and its older name main.
using EntryProc = EffectRecord* (*)(HostCallback host);

// The effect record: allocated, owned and freed (at close) by the plug-in.
struct EffectRecord {
  // Four bytes of padding follow, since the pointer after it must start at a multiple of 8.
  int32_t magic;
  DispatcherProc dispatcher;
  ProcessProc process;  // accumulating; never the same function as process_replacing
  SetParameterProc set_parameter;
  GetParameterProc get_parameter;
  // Five 32-bit fields start here at offset 40 and end at 60; four bytes of padding then bring
  // host_reserved1 to 64.
  int32_t num_programs;
  int32_t num_params;
  int32_t num_inputs;
  int32_t num_outputs;
  int32_t flags;
  intptr_t host_reserved1;  // the host's own; hosts store their pointer here
  intptr_t host_reserved2;
  int32_t initial_delay;
  int32_t real_qualities;
  int32_t off_qualities;
  float io_ratio;
  // The functions in the record are plain pointers that receive the record but no object, so this
  // field can lead a static entry back to its instance.
  void* object;  // the plug-in's own instance
  void* user;    // hosts have overwritten it; not used
  int32_t unique_id;
  int32_t version;
  // Has the same type as process, so swapping the two assignments would compile. The difference is
  // in the output: process adds to what the buffers hold, this one overwrites it.
  ProcessProc process_replacing;
  ProcessDoubleProc process_double_replacing;
  // Fills the record from offset 136 to its full 192 bytes. A field added before it would have to
  // be taken out of this array, or the size check fails.
  uint8_t future[56];
};

// Every field is checked, not just the total size: two neighbours of equal size could trade places
// without changing sizeof, yet a host would then read one as the other.
static_assert(offsetof(EffectRecord, magic) == 0);
static_assert(offsetof(EffectRecord, dispatcher) == 8);
static_assert(offsetof(EffectRecord, process) == 16);
static_assert(offsetof(EffectRecord, set_parameter) == 24);
static_assert(offsetof(EffectRecord, get_parameter) == 32);
static_assert(offsetof(EffectRecord, num_programs) == 40);
static_assert(offsetof(EffectRecord, num_params) == 44);
static_assert(offsetof(EffectRecord, num_inputs) == 48);
static_assert(offsetof(EffectRecord, num_outputs) == 52);
static_assert(offsetof(EffectRecord, flags) == 56);
static_assert(offsetof(EffectRecord, host_reserved1) == 64);
static_assert(offsetof(EffectRecord, host_reserved2) == 72);
static_assert(offsetof(EffectRecord, initial_delay) == 80);
static_assert(offsetof(EffectRecord, real_qualities) == 84);
static_assert(offsetof(EffectRecord, off_qualities) == 88);
static_assert(offsetof(EffectRecord, io_ratio) == 92);
static_assert(offsetof(EffectRecord, object) == 96);
static_assert(offsetof(EffectRecord, user) == 104);
static_assert(offsetof(EffectRecord, unique_id) == 112);
static_assert(offsetof(EffectRecord, version) == 116);
static_assert(offsetof(EffectRecord, process_replacing) == 120);
static_assert(offsetof(EffectRecord, process_double_replacing) == 128);
static_assert(offsetof(EffectRecord, future) == 136);
static_assert(sizeof(EffectRecord) == 192);

// Bits of EffectRecord::flags.
namespace flags {
// Single bits, combined with bitwise or: an effect with an editor, replacing processing and chunks
// has 0x1 | 0x10 | 0x20 = 0x31.
constexpr int32_t kHasEditor = 0x1;
constexpr int32_t kHasClip = 0x2;  // deprecated
constexpr int32_t kHasVu = 0x4;    // deprecated
constexpr int32_t kCanMono = 0x8;  // deprecated
constexpr int32_t kCanReplacing = 0x10;
constexpr int32_t kProgramChunks = 0x20;
constexpr int32_t kIsSynth = 0x100;
constexpr int32_t kNoSoundInStop = 0x200;
constexpr int32_t kCanDoubleReplacing = 0x1000;
}  // namespace flags

// Dispatcher opcodes, host to plug-in.
namespace op {
// These numbers are the protocol itself and run from 0 to 79 without a gap. Renumbering or
// inserting one would make the plug-in answer a different question from the one the host asked.
constexpr int32_t kOpen = 0;
constexpr int32_t kClose = 1;
constexpr int32_t kSetProgram = 2;
constexpr int32_t kGetProgram = 3;
constexpr int32_t kSetProgramName = 4;
constexpr int32_t kGetProgramName = 5;
constexpr int32_t kGetParamLabel = 6;
constexpr int32_t kGetParamDisplay = 7;
constexpr int32_t kGetParamName = 8;
constexpr int32_t kGetVu = 9;
constexpr int32_t kSetSampleRate = 10;
constexpr int32_t kSetBlockSize = 11;
constexpr int32_t kMainsChanged = 12;
constexpr int32_t kEditGetRect = 13;
constexpr int32_t kEditOpen = 14;
constexpr int32_t kEditClose = 15;
constexpr int32_t kEditDraw = 16;
constexpr int32_t kEditMouse = 17;
constexpr int32_t kEditKey = 18;
constexpr int32_t kEditIdle = 19;
constexpr int32_t kEditTop = 20;
constexpr int32_t kEditSleep = 21;
constexpr int32_t kIdentify = 22;
// The index argument of the two chunk opcodes chooses between the whole bank (0) and the current
// program (1). Reading hands out an address instead of filling a host buffer, so the bytes must
// outlive the call.
constexpr int32_t kGetChunk = 23;
constexpr int32_t kSetChunk = 24;
constexpr int32_t kProcessEvents = 25;
constexpr int32_t kCanBeAutomated = 26;
constexpr int32_t kString2Parameter = 27;
constexpr int32_t kGetNumProgramCategories = 28;
constexpr int32_t kGetProgramNameIndexed = 29;
constexpr int32_t kCopyProgram = 30;
constexpr int32_t kConnectInput = 31;
constexpr int32_t kConnectOutput = 32;
constexpr int32_t kGetInputProperties = 33;
constexpr int32_t kGetOutputProperties = 34;
constexpr int32_t kGetPlugCategory = 35;
constexpr int32_t kGetCurrentPosition = 36;
constexpr int32_t kGetDestinationBuffer = 37;
constexpr int32_t kOfflineNotify = 38;
constexpr int32_t kOfflinePrepare = 39;
constexpr int32_t kOfflineRun = 40;
constexpr int32_t kProcessVarIo = 41;
constexpr int32_t kSetSpeakerArrangement = 42;
constexpr int32_t kSetBlockSizeAndSampleRate = 43;
constexpr int32_t kSetBypass = 44;
constexpr int32_t kGetEffectName = 45;
constexpr int32_t kGetErrorText = 46;
constexpr int32_t kGetVendorString = 47;
constexpr int32_t kGetProductString = 48;
constexpr int32_t kGetVendorVersion = 49;
constexpr int32_t kVendorSpecific = 50;
constexpr int32_t kCanDo = 51;
constexpr int32_t kGetTailSize = 52;
constexpr int32_t kIdle = 53;
constexpr int32_t kGetIcon = 54;
constexpr int32_t kSetViewPosition = 55;
constexpr int32_t kGetParameterProperties = 56;
constexpr int32_t kKeysRequired = 57;
constexpr int32_t kGetVstVersion = 58;
constexpr int32_t kEditKeyDown = 59;
constexpr int32_t kEditKeyUp = 60;
constexpr int32_t kSetEditKnobMode = 61;
constexpr int32_t kGetMidiProgramName = 62;
constexpr int32_t kGetCurrentMidiProgram = 63;
constexpr int32_t kGetMidiProgramCategory = 64;
constexpr int32_t kHasMidiProgramsChanged = 65;
constexpr int32_t kGetMidiKeyName = 66;
constexpr int32_t kBeginSetProgram = 67;
constexpr int32_t kEndSetProgram = 68;
constexpr int32_t kGetSpeakerArrangement = 69;
constexpr int32_t kShellGetNextPlugin = 70;
constexpr int32_t kStartProcess = 71;
constexpr int32_t kStopProcess = 72;
constexpr int32_t kSetTotalSampleToProcess = 73;
constexpr int32_t kSetPanLaw = 74;
constexpr int32_t kBeginLoadBank = 75;
constexpr int32_t kBeginLoadProgram = 76;
constexpr int32_t kSetProcessPrecision = 77;
constexpr int32_t kGetNumMidiInputChannels = 78;
constexpr int32_t kGetNumMidiOutputChannels = 79;
}  // namespace op

// Host callback opcodes, plug-in to host.
namespace host_op {
// A separate number space from op, with gaps, in which the same name can have another value:
// kProcessEvents is 8 here and 25 there, kCanDo 37 and 51. Both sets are int32_t, so the compiler
// does not notice a constant taken from the wrong namespace.
constexpr int32_t kAutomate = 0;
constexpr int32_t kVersion = 1;
constexpr int32_t kCurrentId = 2;
constexpr int32_t kIdle = 3;
constexpr int32_t kGetTime = 7;
constexpr int32_t kProcessEvents = 8;
constexpr int32_t kIOChanged = 13;
constexpr int32_t kSizeWindow = 15;
constexpr int32_t kGetSampleRate = 16;
constexpr int32_t kGetBlockSize = 17;
constexpr int32_t kGetCurrentProcessLevel = 23;
constexpr int32_t kGetAutomationState = 24;
constexpr int32_t kGetVendorString = 32;
constexpr int32_t kGetProductString = 33;
constexpr int32_t kGetVendorVersion = 34;
constexpr int32_t kVendorSpecific = 35;
constexpr int32_t kCanDo = 37;
constexpr int32_t kGetLanguage = 38;
constexpr int32_t kGetDirectory = 41;
constexpr int32_t kUpdateDisplay = 42;
constexpr int32_t kBeginEdit = 43;
constexpr int32_t kEndEdit = 44;
}  // namespace host_op

// Answers of host op 23 (kGetCurrentProcessLevel).
namespace process_level {
// Typed intptr_t to match what the host callback returns, so the comparison needs no narrowing.
constexpr intptr_t kOffline = 4;  // an offline render: not real time
}  // namespace process_level

// Sizes of the text buffers hosts pass, including the terminating NUL.
namespace text_size {
// The terminator uses one of these bytes, so 8 leaves seven characters: "Transient" cut to this
// size becomes "Transie".
constexpr int kParamLabel = 8;
constexpr int kParamDisplay = 8;
constexpr int kParamName = 8;  // nominal; see the adapter for what it writes
constexpr int kProgramName = 24;
constexpr int kEffectName = 32;
constexpr int kVendor = 64;
constexpr int kProduct = 64;
constexpr int kErrorText = 256;
constexpr int kShellName = 64;
}  // namespace text_size

// Plug-in categories (answer of op::kGetPlugCategory).
namespace category {
// Consecutive numbers, not bits: the answer is exactly one of them, and they must not be combined
// as the record's flags are.
constexpr int32_t kUnknown = 0;
constexpr int32_t kEffect = 1;
constexpr int32_t kSynth = 2;
constexpr int32_t kAnalysis = 3;
constexpr int32_t kMastering = 4;
constexpr int32_t kSpacializer = 5;
constexpr int32_t kRoomFx = 6;
constexpr int32_t kSurroundFx = 7;
constexpr int32_t kRestoration = 8;
constexpr int32_t kOfflineProcess = 9;
constexpr int32_t kShell = 10;
constexpr int32_t kGenerator = 11;
}  // namespace category

// The order is top, left, bottom, right, which differs from the Windows RECT, and the coordinates
// are 16-bit, so none can exceed 32767. An editor 600 wide and 400 high at the origin is {0, 0,
// 400, 600}.
struct Rect {
  int16_t top;
  int16_t left;
  int16_t bottom;
  int16_t right;
};
static_assert(sizeof(Rect) == 8);
static_assert(offsetof(Rect, top) == 0 && offsetof(Rect, left) == 2);
static_assert(offsetof(Rect, bottom) == 4 && offsetof(Rect, right) == 6);

// Event types.
constexpr int32_t kMidiEventType = 1;
// Check the type before casting: a sysex event has a longer struct than a MIDI event, and the
// bytes after the common header mean different things.
constexpr int32_t kSysexEventType = 6;

// Common header of every event; cast by `type`.
struct Event {
  int32_t type;
  int32_t byte_size;  // not to be trusted (REAPER writes 24 for MIDI)
  // Position of the event in sample frames, counted from the start of the block about to be
  // processed.
  int32_t delta_frames;
  int32_t flags;
  uint8_t data[16];
};
static_assert(sizeof(Event) == 32);
static_assert(offsetof(Event, delta_frames) == 8 && offsetof(Event, data) == 16);

// Repeats the four header fields of Event, so that a pointer to either reads the same values
// there. The remaining 16 bytes overlay Event::data: midi_data at offset 24 is data[8].
struct MidiEvent {
  int32_t type;  // kMidiEventType
  int32_t byte_size;
  int32_t delta_frames;
  int32_t flags;  // 0x1: played live
  int32_t note_length;
  int32_t note_offset;
  // A note-on for key 60 on the first channel with velocity 100 is 0x90, 60, 100, 0.
  uint8_t midi_data[4];  // 1 to 3 MIDI bytes, byte 3 zero
  int8_t detune;
  uint8_t note_off_velocity;
  uint8_t reserved1;
  uint8_t reserved2;
};
static_assert(sizeof(MidiEvent) == 32);
static_assert(offsetof(MidiEvent, note_length) == 16);
static_assert(offsetof(MidiEvent, midi_data) == 24);
static_assert(offsetof(MidiEvent, detune) == 28);
static_assert(offsetof(MidiEvent, note_off_velocity) == 29);

// At 48 bytes this is longer than Event. Copying one as an Event would stop at byte 32, exactly
// where the sysex_dump pointer begins, and lose it.
struct MidiSysexEvent {
  int32_t type;  // kSysexEventType
  int32_t byte_size;
  int32_t delta_frames;
  int32_t flags;
  int32_t dump_bytes;
  intptr_t reserved1;
  // The message bytes lie outside the event. Copying the struct copies only the address, so
  // keeping the message for later means copying dump_bytes bytes from here.
  uint8_t* sysex_dump;
  intptr_t reserved2;
};
static_assert(sizeof(MidiSysexEvent) == 48);
static_assert(offsetof(MidiSysexEvent, dump_bytes) == 16);
static_assert(offsetof(MidiSysexEvent, reserved1) == 24);
static_assert(offsetof(MidiSysexEvent, sysex_dump) == 32);
static_assert(offsetof(MidiSysexEvent, reserved2) == 40);

// Event list; declared with two entries, really `num_events` long.
struct Events {
  // The real length of the list. Neither sizeof nor a range-based for may be used in its place, as
  // both see just two entries; a list of 5 events takes 16 + 5 * 8 = 56 bytes. The entries are
  // pointers, so events of 32 and 48 bytes can be mixed.
  int32_t num_events;
  intptr_t reserved;
  Event* events[2];
};
static_assert(offsetof(Events, reserved) == 8);
static_assert(offsetof(Events, events) == 16);
static_assert(sizeof(Events) == 32);

// Pin flags.
namespace pin {
constexpr int32_t kActive = 0x1;
constexpr int32_t kStereoPair = 0x2;
// Says that arrangement_type holds a value; without this bit that field is to be ignored.
constexpr int32_t kUseArrangementType = 0x4;
}  // namespace pin

constexpr int kPinLabelSize = 64;
constexpr int kPinShortLabelSize = 8;

// The character arrays include the terminator, so the label holds at most 63 characters and the
// short one 7.
struct PinProperties {
  char label[kPinLabelSize];
  int32_t flags;
  int32_t arrangement_type;
  char short_label[kPinShortLabelSize];
  uint8_t future[48];
};
static_assert(sizeof(PinProperties) == 128);
static_assert(offsetof(PinProperties, flags) == 64);
static_assert(offsetof(PinProperties, arrangement_type) == 68);
static_assert(offsetof(PinProperties, short_label) == 72);
static_assert(offsetof(PinProperties, future) == 80);

// Speaker-arrangement codes (the ones this module meets).
namespace arrangement {
constexpr int32_t kUserDefined = -2;
constexpr int32_t kEmpty = -1;
// Being 0, this is also what a zero-initialised arrangement reports as its type, although its
// num_channels is then 0. Look at the channel count as well as the type.
constexpr int32_t kMono = 0;
constexpr int32_t kStereo = 1;
}  // namespace arrangement

// Speaker types.
namespace speaker {
// Describes one speaker, whereas the arrangement codes describe a whole bus. The numbers overlap:
// 1 is kLeft here and kStereo there.
constexpr int32_t kMono = 0;
constexpr int32_t kLeft = 1;
constexpr int32_t kRight = 2;
}  // namespace speaker

struct SpeakerProperties {
  float azimuth;
  float elevation;
  float radius;
  float reserved;
  char name[64];
  int32_t type;
  uint8_t future[28];
};
static_assert(sizeof(SpeakerProperties) == 112);
static_assert(offsetof(SpeakerProperties, name) == 16);
static_assert(offsetof(SpeakerProperties, type) == 80);

// Declared with 8 speakers; hosts pass as many as num_channels says.
struct SpeakerArrangement {
  int32_t type;
  int32_t num_channels;
  // A stereo arrangement may occupy only 8 + 2 * 112 = 232 bytes of the 904 declared, so copying a
  // host's struct by sizeof could read past its end. Conversely, num_channels above 8 runs beyond
  // this array.
  SpeakerProperties speakers[8];
};
static_assert(offsetof(SpeakerArrangement, speakers) == 8);
static_assert(sizeof(SpeakerArrangement) == 904);

// Parameter properties (the layout Carla, Ardour and yabridge follow).
struct ParameterProperties {
  float step_float;
  float small_step_float;
  float large_step_float;
  char label[64];
  // Bits that tell which of the other fields are filled in. The step, range and category fields
  // mean nothing unless their bit is set.
  int32_t flags;
  int32_t min_integer;
  int32_t max_integer;
  int32_t step_integer;
  int32_t large_step_integer;
  char short_label[8];
  int16_t display_index;
  int16_t category;
  int16_t num_parameters_in_category;
  int16_t reserved;
  char category_label[24];
  uint8_t future[16];
};
// The widest members are 4 bytes, so the struct needs only 4-byte alignment, and the fields follow
// one another without padding up to 136 + 16 = 152.
static_assert(sizeof(ParameterProperties) == 152);
static_assert(offsetof(ParameterProperties, label) == 12);
static_assert(offsetof(ParameterProperties, flags) == 76);
static_assert(offsetof(ParameterProperties, short_label) == 96);
static_assert(offsetof(ParameterProperties, display_index) == 104);
static_assert(offsetof(ParameterProperties, category_label) == 112);
static_assert(offsetof(ParameterProperties, future) == 136);

// Eight doubles take 64 bytes and six 32-bit fields 24, giving 88 with no padding.
struct TimeInfo {
  double sample_pos;
  double sample_rate;
  double nano_seconds;
  // Musical position in quarter notes, while sample_pos counts samples. At tempo 120 and a sample
  // rate of 48000, a quarter note lasts 24000 samples, so this advances by 1 for each 24000
  // samples.
  double ppq_pos;
  double tempo;
  double bar_start_pos;
  double cycle_start_pos;
  double cycle_end_pos;
  int32_t time_sig_numerator;
  int32_t time_sig_denominator;
  int32_t smpte_offset;
  int32_t smpte_frame_rate;
  int32_t samples_to_next_clock;
  // Tells which of the fields above are valid. A host may leave out the tempo or the bar position,
  // for example, so test the matching bit before using a value.
  int32_t flags;
};
static_assert(sizeof(TimeInfo) == 88);
static_assert(offsetof(TimeInfo, time_sig_numerator) == 64);
static_assert(offsetof(TimeInfo, flags) == 84);

// Carries both question and answer: the caller sets the program and key numbers, and the name is
// written into key_name.
struct MidiKeyName {
  int32_t this_program_index;
  int32_t this_key_number;
  char key_name[64];
  int32_t reserved;
  int32_t flags;
};
static_assert(sizeof(MidiKeyName) == 80);
static_assert(offsetof(MidiKeyName, key_name) == 8);

// Four 32-bit fields and 48 reserved bytes make up 64, so the struct contains no padding.
struct PatchChunkInfo {
  int32_t version;
  int32_t plugin_unique_id;
  int32_t plugin_version;
  int32_t num_elements;
  uint8_t future[48];
};
static_assert(sizeof(PatchChunkInfo) == 64);

}  // namespace vst2

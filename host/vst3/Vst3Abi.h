/*
 * Lets the plug-in and a VST3 host call each other directly: structures cross as plain memory and
 * interfaces as pointers to tables of functions. A host starts at the factory, which creates an
 * object from a class identifier and returns the interface asked for; queryInterface then reaches
 * the object's other interfaces through their iid constants. The component describes buses and
 * state, the processor receives one ProcessData per block, and the controller describes parameters
 * and creates the editor view. Calls the other way go through the component handler, plug frame,
 * streams and parameter lists that the host supplies.
 */
#pragma once

// Our declarations of the VST3 binary interface: the types, result codes,
// interface identifiers, structures and vtables a single-component effect and
// its hosts exchange. Only the binary layout matters to a host: the slot order
// of each interface, the 16 identifier bytes and the structure offsets. The
// static_asserts at the end pin the structure layouts.

#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
// This one switch picks both the result codes and the byte order in MakeUid, so the two cannot
// disagree within a build.
#define BRINDLE_VST3_COM_LAYOUT 1
// On 32-bit x86 __stdcall makes the callee pop the arguments, so an override without the macro
// would not match its base. On x64 the compiler accepts the keyword and ignores it.
#define BRINDLE_VST3_API __stdcall
#else
// Defined as 0 rather than left undefined, so it must be tested with #if; an #ifdef would be true
// on every platform.
#define BRINDLE_VST3_COM_LAYOUT 0
#define BRINDLE_VST3_API
#endif

namespace vst3 {

// ---- Scalar types ----

using int8 = char;
using uint8 = uint8_t;
using int16 = int16_t;
using uint16 = uint16_t;
using int32 = int32_t;
using uint32 = uint32_t;
using int64 = int64_t;
using uint64 = uint64_t;
using tresult = int32_t;
using TBool = uint8_t;
using char8 = char;
using char16 = char16_t;
using TChar = char16_t;
using String128 = TChar[128];
using TUID = char[16];
using FIDString = const char8*;
using CString = const char8*;
using TSize = int64_t;

using ParamID = uint32_t;
using ParamValue = double;
using SampleRate = double;
using Sample32 = float;
using Sample64 = double;
using TSamples = int64_t;
using SpeakerArrangement = uint64_t;
using MediaType = int32_t;
using BusDirection = int32_t;
using BusType = int32_t;
using IoMode = int32_t;
using UnitID = int32_t;
using ProgramListID = int32_t;
using KnobMode = int32_t;
using CtrlNumber = int16_t;

// Counts UTF-16 units, not characters or bytes, and includes the terminating zero, so a text holds
// at most 127 units. Interface methods receive such a buffer as a bare TChar pointer, where sizeof
// gives the pointer's size; use this constant there.
constexpr int kString128Units = 128;

// ---- Result codes (the COM set on Windows, the plain set elsewhere) ----

#if BRINDLE_VST3_COM_LAYOUT
constexpr tresult kNoInterface = static_cast<tresult>(0x80004002u);
// Success is 0 in both sets, and kResultFalse is a positive 1, so compare with kResultOk by name.
// A sign test such as result >= 0 would take kResultFalse for success.
constexpr tresult kResultOk = 0;
constexpr tresult kResultTrue = kResultOk;
constexpr tresult kResultFalse = 1;
// The literal does not fit a signed 32-bit integer, so the cast keeps its bits and makes it
// negative: 0x80070057 becomes -2147024809.
constexpr tresult kInvalidArgument = static_cast<tresult>(0x80070057u);
constexpr tresult kNotImplemented = static_cast<tresult>(0x80004001u);
constexpr tresult kInternalError = static_cast<tresult>(0x80004005u);
constexpr tresult kNotInitialized = static_cast<tresult>(0x8000FFFFu);
constexpr tresult kOutOfMemory = static_cast<tresult>(0x8007000Eu);
#else
// Only this code is negative in the plain set; the failures from kInvalidArgument on are positive.
// Code that checks for errors by sign would work with the COM set and miss them here.
constexpr tresult kNoInterface = -1;
constexpr tresult kResultOk = 0;
constexpr tresult kResultTrue = kResultOk;
constexpr tresult kResultFalse = 1;
constexpr tresult kInvalidArgument = 2;
constexpr tresult kNotImplemented = 3;
constexpr tresult kInternalError = 4;
constexpr tresult kNotInitialized = 5;
constexpr tresult kOutOfMemory = 6;
#endif

// ---- Enumerations and constants ----

enum MediaTypes : int32_t { kAudio = 0, kEvent = 1 };
// The interfaces take these values through the int32_t aliases, not the enum types, so the
// compiler does not stop a caller from passing some other number. An implementation has to handle
// values outside the list itself.
enum BusDirections : int32_t { kInput = 0, kOutput = 1 };
enum BusTypes : int32_t { kMain = 0, kAux = 1 };
// These are bits to be combined in BusInfo::flags, unlike the bus types and directions above,
// which are single choices.
enum BusFlags : uint32_t { kDefaultActive = 1, kIsControlVoltage = 2 };
enum IoModes : int32_t { kSimple = 0, kAdvanced = 1, kOfflineProcessing = 2 };
// The value passed in ProcessData::symbolicSampleSize also decides which member of the
// AudioBusBuffers union may be read.
enum SymbolicSampleSizes : int32_t { kSample32 = 0, kSample64 = 1 };
enum ProcessModes : int32_t { kRealtime = 0, kPrefetch = 1, kOffline = 2 };
enum KnobModes : int32_t { kCircularMode = 0, kRelativCircularMode = 1, kLinearMode = 2 };
enum SeekModes : int32_t { kIBSeekSet = 0, kIBSeekCur = 1, kIBSeekEnd = 2 };

// getTailSamples returns a length in samples, with the two ends of the uint32 range set apart: 0
// for no tail and the maximum for an endless one. A computed length must stay below 0xFFFFFFFF or
// it reads as endless.
constexpr uint32_t kNoTail = 0;
constexpr uint32_t kInfiniteTail = 0xFFFFFFFFu;
// The root unit has identifier 0, which is a real unit; absence is -1, as in the root's own
// parentUnitId. Testing a unit identifier for zero therefore does not test for a missing one.
constexpr UnitID kRootUnitId = 0;
constexpr UnitID kNoParentUnitId = -1;
constexpr ProgramListID kNoProgramListId = -1;
// ParamID is unsigned, so the reserved value is all ones rather than -1, and a check such as id <
// 0 can never be true.
constexpr ParamID kNoParamId = 0xFFFFFFFFu;
constexpr int32_t kManyInstances = 0x7FFFFFFF;

// Hosts compare this category text by content, so its spelling, capitals and spaces are part of
// the interface.
constexpr const char* kVstAudioEffectClass = "Audio Module Class";
constexpr const char* kEditorViewType = "editor";
// A view is offered one of these names in isPlatformTypeSupported and attached. The name settles
// what the untyped parent pointer holds: an X11 window identifier or a Windows window handle.
// Compare the characters, since the host passes its own copy of the string.
constexpr const char* kPlatformTypeX11EmbedWindowID = "X11EmbedWindowID";
constexpr const char* kPlatformTypeHWND = "HWND";

// Bit values for PFactoryInfo::flags. The value 4 has no name here, so the list must not be
// renumbered to close the gap.
enum FactoryFlags : int32_t {
  kNoFlags = 0,
  kClassesDiscardable = 1,
  kLicenseCheck = 2,
  kComponentNonDiscardable = 8,
  kUnicode = 16
};

enum ComponentFlags : uint32_t { kDistributable = 1, kSimpleModeSupported = 2 };

// Bits for ParameterInfo::flags, combined with or. An automatable bypass switch is kCanAutomate |
// kIsBypass, which is 0x1 | 0x10000 = 0x10001.
enum ParameterFlags : int32_t {
  kParamNoFlags = 0,
  kCanAutomate = 1,
  kIsReadOnly = 2,
  kIsWrapAround = 4,
  kIsList = 8,
  kIsHidden = 16,
  kIsProgramChange = 0x8000,
  kIsBypass = 0x10000
};

// Bits for IComponentHandler::restartComponent, so one call can report several changes: new
// latency together with new parameter values is 0x8 | 0x4 = 0xC.
enum RestartFlags : int32_t {
  kReloadComponent = 0x1,
  kIoChanged = 0x2,
  kParamValuesChanged = 0x4,
  kLatencyChanged = 0x8,
  kParamTitlesChanged = 0x10
};

namespace speaker {
// Each set bit stands for one speaker, so the channel count is the number of set bits, not the
// numeric value: kStereo 0x3 has two, k30Music 0x103 has three and kAmbi1stOrderACN 0xF00000 has
// four.
constexpr SpeakerArrangement kEmpty = 0x0;
constexpr SpeakerArrangement kMono = 0x80000;  // bit 19, not the left speaker
constexpr SpeakerArrangement kStereo = 0x3;
constexpr SpeakerArrangement k30Music = 0x103;
constexpr SpeakerArrangement kAmbi1stOrderACN = 0xF00000;
// This is k51 without bit 3, the low-frequency channel: 0x3F - 0x8 = 0x37, leaving five bits set.
constexpr SpeakerArrangement k50 = 0x37;
constexpr SpeakerArrangement k51 = 0x3F;
}  // namespace speaker

// ---- Interface and class identifiers ----

// Sixteen identifier bytes from four 32-bit words. Hosts compare the raw bytes.
// Windows lays out the first word and the two halves of the second least
// significant byte first (COM GUID order); elsewhere every word goes most
// significant byte first. The text form is the same on both: the four words in hex.
struct Uid {
  uint8_t bytes[16];

  // Gives the bytes the char pointer type that TUID parameters decay to. The result is not text:
  // it has no terminator and may contain zeros (FUnknown's identifier begins with one), so copy or
  // compare 16 bytes and never use string functions.
  const char* data() const { return reinterpret_cast<const char*>(bytes); }
  bool Matches(const void* other) const;
};

// Being constexpr, it builds the iid constants at compile time. Each cast keeps the low eight bits
// of its shifted word. The last two words are stored alike in both branches; only the first eight
// bytes differ.
constexpr Uid MakeUid(uint32_t l1, uint32_t l2, uint32_t l3, uint32_t l4) {
#if BRINDLE_VST3_COM_LAYOUT
  // For IPluginBase, 0x22888DDB gives DB 8D 88 22. The second word, 0x156E45AE, is two 16-bit
  // halves that keep their order while the bytes inside each swap, giving 6E 15 AE 45.
  return Uid{{static_cast<uint8_t>(l1), static_cast<uint8_t>(l1 >> 8),
              static_cast<uint8_t>(l1 >> 16), static_cast<uint8_t>(l1 >> 24),
              static_cast<uint8_t>(l2 >> 16), static_cast<uint8_t>(l2 >> 24),
              static_cast<uint8_t>(l2), static_cast<uint8_t>(l2 >> 8),
              static_cast<uint8_t>(l3 >> 24), static_cast<uint8_t>(l3 >> 16),
              static_cast<uint8_t>(l3 >> 8), static_cast<uint8_t>(l3),
              static_cast<uint8_t>(l4 >> 24), static_cast<uint8_t>(l4 >> 16),
              static_cast<uint8_t>(l4 >> 8), static_cast<uint8_t>(l4)}};
#else
  // The same two words give 22 88 8D DB 15 6E 45 AE here, so identifier bytes saved on one
  // platform do not match those of the other.
  return Uid{{static_cast<uint8_t>(l1 >> 24), static_cast<uint8_t>(l1 >> 16),
              static_cast<uint8_t>(l1 >> 8), static_cast<uint8_t>(l1),
              static_cast<uint8_t>(l2 >> 24), static_cast<uint8_t>(l2 >> 16),
              static_cast<uint8_t>(l2 >> 8), static_cast<uint8_t>(l2),
              static_cast<uint8_t>(l3 >> 24), static_cast<uint8_t>(l3 >> 16),
              static_cast<uint8_t>(l3 >> 8), static_cast<uint8_t>(l3),
              static_cast<uint8_t>(l4 >> 24), static_cast<uint8_t>(l4 >> 16),
              static_cast<uint8_t>(l4 >> 8), static_cast<uint8_t>(l4)}};
#endif
}

// Reads exactly 16 bytes from the other side, so the caller must pass a full identifier. Taking a
// void pointer lets it accept both a char-based TUID and another Uid's bytes. It is inline because
// the header may be included in several source files.
inline bool Uid::Matches(const void* other) const {
  // A null identifier matches nothing, so a chain of Matches tests falls through to its no-match
  // result without reading through null.
  if (other == nullptr) return false;
  const auto* theirs = static_cast<const uint8_t*>(other);
  for (int i = 0; i < 16; ++i) {
    if (bytes[i] != theirs[i]) return false;
  }
  return true;
}

// ---- Interfaces (pure virtual, no destructor slot, no overloads) ----

class FUnknown {
 public:
  // These three methods fill slots 0 to 2 of every interface below. By the COM rule, success
  // stores a pointer in obj that carries a new reference, which the caller must release. The
  // parameter named iid hides the class constant, so an implementation has to write the qualified
  // name, such as IComponent::iid.
  virtual tresult BRINDLE_VST3_API queryInterface(const TUID iid, void** obj) = 0;
  virtual uint32 BRINDLE_VST3_API addRef() = 0;
  // Gives up one reference, and the object may be destroyed in the call. The caller must not use
  // its pointer afterwards unless it holds another reference.
  virtual uint32 BRINDLE_VST3_API release() = 0;
  // A static member takes no space in the object or its function table. A derived interface must
  // declare its own iid to hide the inherited one; if it did not, its name would silently yield
  // the base's identifier.
  static constexpr Uid iid = MakeUid(0x00000000, 0x00000000, 0xC0000000, 0x00000046);

 protected:
  // Protected, so deleting through an interface pointer does not compile and lifetime stays with
  // release. Non-virtual, because a virtual destructor would add table entries and shift the slots
  // of every derived interface. The interfaces below repeat this for the same reasons.
  ~FUnknown() = default;
};

// An object that implements both IComponent and IEditController contains this base twice, since
// the inheritance is not virtual. One override of initialize serves both, but a conversion to
// FUnknown is ambiguous and must name a path. By COM rules that path must be the same each time,
// because hosts compare FUnknown pointers for identity.
class IPluginBase : public FUnknown {
 public:
  virtual tresult BRINDLE_VST3_API initialize(FUnknown* context) = 0;
  virtual tresult BRINDLE_VST3_API terminate() = 0;
  static constexpr Uid iid = MakeUid(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625);

 protected:
  ~IPluginBase() = default;
};

// ---- Factory ----

struct PFactoryInfo {
  // Each text has to fit its array with its terminating zero, so vendor holds at most 63
  // characters; longer text must be cut before copying.
  char8 vendor[64];
  char8 url[256];
  char8 email[128];
  int32 flags;
};

struct PClassInfo {
  TUID cid;
  int32 cardinality;
  char8 category[32];
  char8 name[64];
};

// Starts with the same four fields as PClassInfo, so the first 116 bytes agree and the added
// fields follow.
struct PClassInfo2 {
  TUID cid;
  int32 cardinality;
  char8 category[32];
  char8 name[64];
  uint32 classFlags;
  char8 subCategories[128];
  char8 vendor[64];
  char8 version[64];
  char8 sdkVersion[64];
};

// Only name, vendor, version and sdkVersion are UTF-16 here; category and subCategories stay
// 8-bit. The wider name takes 128 bytes from offset 52, which moves classFlags from 116 to 180, so
// this cannot be filled as a PClassInfo2.
struct PClassInfoW {
  TUID cid;
  int32 cardinality;
  char8 category[32];
  char16 name[64];
  uint32 classFlags;
  char8 subCategories[128];
  char16 vendor[64];
  char16 version[64];
  char16 sdkVersion[64];
};

class IPluginFactory : public FUnknown {
 public:
  virtual tresult BRINDLE_VST3_API getFactoryInfo(PFactoryInfo* info) = 0;
  virtual int32 BRINDLE_VST3_API countClasses() = 0;
  virtual tresult BRINDLE_VST3_API getClassInfo(int32 index, PClassInfo* info) = 0;
  // Despite their string type, cid and iid point to 16 raw identifier bytes, not zero-ended text.
  // The object returned in obj carries a reference for the caller.
  virtual tresult BRINDLE_VST3_API createInstance(FIDString cid, FIDString iid, void** obj) = 0;
  static constexpr Uid iid = MakeUid(0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F);

 protected:
  ~IPluginFactory() = default;
};

// Later factory versions only append slots: the base factory uses 3 to 6, this one adds 7, and
// IPluginFactory3 adds 8 and 9. One object pointer can therefore answer for all three identifiers.
class IPluginFactory2 : public IPluginFactory {
 public:
  virtual tresult BRINDLE_VST3_API getClassInfo2(int32 index, PClassInfo2* info) = 0;
  static constexpr Uid iid = MakeUid(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);

 protected:
  ~IPluginFactory2() = default;
};

class IPluginFactory3 : public IPluginFactory2 {
 public:
  virtual tresult BRINDLE_VST3_API getClassInfoUnicode(int32 index, PClassInfoW* info) = 0;
  virtual tresult BRINDLE_VST3_API setHostContext(FUnknown* context) = 0;
  static constexpr Uid iid = MakeUid(0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931);

 protected:
  ~IPluginFactory3() = default;
};

// ---- Streams ----

class IBStream : public FUnknown {
 public:
  // The number of bytes delivered comes back separately from the result code, so a reader that
  // needs a whole block has to check both.
  virtual tresult BRINDLE_VST3_API read(void* buffer, int32 numBytes, int32* numBytesRead) = 0;
  // The buffer is not const, so writing constant data takes a local copy or a cast.
  virtual tresult BRINDLE_VST3_API write(void* buffer, int32 numBytes,
                                         int32* numBytesWritten) = 0;
  // The meaning of pos depends on mode: from the start, the current position or the end. It is
  // signed so that the last two can move backwards.
  virtual tresult BRINDLE_VST3_API seek(int64 pos, int32 mode, int64* result) = 0;
  virtual tresult BRINDLE_VST3_API tell(int64* pos) = 0;
  static constexpr Uid iid = MakeUid(0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B);

 protected:
  ~IBStream() = default;
};

// ---- Component and processor ----

struct BusInfo {
  MediaType mediaType;
  BusDirection direction;
  int32 channelCount;
  String128 name;
  BusType busType;
  uint32 flags;
};

struct RoutingInfo {
  MediaType mediaType;
  int32 busIndex;
  int32 channel;
};

// The three int32 fields end at byte 12 and the double needs 8-byte alignment, so four padding
// bytes put sampleRate at 16. maxSamplesPerBlock is the upper limit for the numSamples of later
// process calls.
struct ProcessSetup {
  int32 processMode;
  int32 symbolicSampleSize;
  int32 maxSamplesPerBlock;
  SampleRate sampleRate;
};

struct AudioBusBuffers {
  int32 numChannels;
  // Bit n marks channel n as silent, so a stereo bus with both channels silent carries 0x3.
  uint64 silenceFlags;
  // Both members share offset 16 and nothing in this structure tells which is valid; that comes
  // from ProcessData::symbolicSampleSize. Reading the wrong one would treat float samples as
  // doubles.
  union {
    Sample32** channelBuffers32;
    Sample64** channelBuffers64;
  };
};

// Read-only transport data a host may pass along; this effect does not use it.
struct ProcessContext {
  // Holds flag bits that tell which of the later fields the host has filled in, so a field must
  // not be relied on without its flag.
  uint32 state;
  double sampleRate;
  TSamples projectTimeSamples;
  int64 systemTime;
  TSamples continousTimeSamples;
  double projectTimeMusic;
  double barPositionMusic;
  double cycleStartMusic;
  double cycleEndMusic;
  double tempo;
  int32 timeSigNumerator;
  int32 timeSigDenominator;
  uint8 chordKeyNote;
  uint8 chordRootNote;
  int16 chordMask;
  int32 smpteOffsetSubframes;
  uint32 frameRateFramesPerSecond;
  uint32 frameRateFlags;
  int32 samplesToNextClock;
};

struct Event {
  int32 busIndex;
  int32 sampleOffset;
  double ppqPosition;
  uint16 flags;
  // Selects how the 24 bytes of body are to be read. It ends at byte 20, and four padding bytes
  // bring body to its 8-byte boundary at 24.
  uint16 type;
  uint64 body[3];  // the union of event bodies, 8-byte aligned
};

// Holds the changes of one parameter within one block. The points are in sample order, so the one
// at getPointCount() - 1 gives the value at the end of the block; with a count of 0 there is no
// point to read.
class IParamValueQueue : public FUnknown {
 public:
  virtual ParamID BRINDLE_VST3_API getParameterId() = 0;
  virtual int32 BRINDLE_VST3_API getPointCount() = 0;
  virtual tresult BRINDLE_VST3_API getPoint(int32 index, int32* sampleOffset,
                                            ParamValue* value) = 0;
  virtual tresult BRINDLE_VST3_API addPoint(int32 sampleOffset, ParamValue value,
                                            int32* index) = 0;
  static constexpr Uid iid = MakeUid(0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA);

 protected:
  ~IParamValueQueue() = default;
};

class IParameterChanges : public FUnknown {
 public:
  virtual int32 BRINDLE_VST3_API getParameterCount() = 0;
  // The queue is lent by the list for the duration of the block, so the caller does not release
  // it.
  virtual IParamValueQueue* BRINDLE_VST3_API getParameterData(int32 index) = 0;
  // The identifier goes in by pointer and the index comes back by pointer. The standard interface
  // uses references here, which have the same binary form.
  virtual IParamValueQueue* BRINDLE_VST3_API addParameterData(const ParamID* id,
                                                              int32* index) = 0;
  static constexpr Uid iid = MakeUid(0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D);

 protected:
  ~IParameterChanges() = default;
};

class IEventList : public FUnknown {
 public:
  virtual int32 BRINDLE_VST3_API getEventCount() = 0;
  virtual tresult BRINDLE_VST3_API getEvent(int32 index, Event* e) = 0;
  virtual tresult BRINDLE_VST3_API addEvent(Event* e) = 0;
  static constexpr Uid iid = MakeUid(0x3A2C4214, 0x346349FE, 0xB2C4F397, 0xB9695A44);

 protected:
  ~IEventList() = default;
};

struct ProcessData {
  int32 processMode;
  int32 symbolicSampleSize;
  // May be 0: a host can call process only to deliver parameter changes, with no audio buffers
  // behind the call.
  int32 numSamples;
  int32 numInputs;
  int32 numOutputs;
  // Arrays of numInputs and numOutputs entries, one per bus rather than per channel. Five int32
  // fields end at byte 20, so padding puts this pointer at 24.
  AudioBusBuffers* inputs;
  AudioBusBuffers* outputs;
  // This and the pointers after it are optional. A host may leave any of them null, so each needs
  // its own check before use.
  IParameterChanges* inputParameterChanges;
  IParameterChanges* outputParameterChanges;
  IEventList* inputEvents;
  IEventList* outputEvents;
  ProcessContext* processContext;
};

class IComponent : public IPluginBase {
 public:
  // As a parameter, TUID is only a char pointer: the caller supplies the 16 bytes and the
  // implementation fills them in.
  virtual tresult BRINDLE_VST3_API getControllerClassId(TUID classId) = 0;
  virtual tresult BRINDLE_VST3_API setIoMode(IoMode mode) = 0;
  virtual int32 BRINDLE_VST3_API getBusCount(MediaType type, BusDirection dir) = 0;
  virtual tresult BRINDLE_VST3_API getBusInfo(MediaType type, BusDirection dir, int32 index,
                                              BusInfo* bus) = 0;
  virtual tresult BRINDLE_VST3_API getRoutingInfo(RoutingInfo* inInfo, RoutingInfo* outInfo) = 0;
  virtual tresult BRINDLE_VST3_API activateBus(MediaType type, BusDirection dir, int32 index,
                                               TBool state) = 0;
  virtual tresult BRINDLE_VST3_API setActive(TBool state) = 0;
  virtual tresult BRINDLE_VST3_API setState(IBStream* state) = 0;
  virtual tresult BRINDLE_VST3_API getState(IBStream* state) = 0;
  static constexpr Uid iid = MakeUid(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802);

 protected:
  ~IComponent() = default;
};

class IAudioProcessor : public FUnknown {
 public:
  virtual tresult BRINDLE_VST3_API setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                                      SpeakerArrangement* outputs,
                                                      int32 numOuts) = 0;
  virtual tresult BRINDLE_VST3_API getBusArrangement(BusDirection dir, int32 index,
                                                     SpeakerArrangement* arr) = 0;
  virtual tresult BRINDLE_VST3_API canProcessSampleSize(int32 symbolicSampleSize) = 0;
  virtual uint32 BRINDLE_VST3_API getLatencySamples() = 0;
  virtual tresult BRINDLE_VST3_API setupProcessing(ProcessSetup* setup) = 0;
  virtual tresult BRINDLE_VST3_API setProcessing(TBool state) = 0;
  virtual tresult BRINDLE_VST3_API process(ProcessData* data) = 0;
  virtual uint32 BRINDLE_VST3_API getTailSamples() = 0;
  static constexpr Uid iid = MakeUid(0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D);

 protected:
  ~IAudioProcessor() = default;
};

// ---- Edit controller ----

struct ParameterInfo {
  ParamID id;
  String128 title;
  String128 shortTitle;
  String128 units;
  // Counts steps, not values: 0 means continuous, 1 a switch, and n gives n + 1 values. With 3 the
  // four values lie at 0, 1/3, 2/3 and 1 on the normalised scale.
  int32 stepCount;
  ParamValue defaultNormalizedValue;
  UnitID unitId;
  int32 flags;
};

// An edit is a bracket per parameter: beginEdit, any number of performEdit calls, then endEdit
// with the same id. Hosts use the bracket to record one gesture, so a missing endEdit leaves it
// open.
class IComponentHandler : public FUnknown {
 public:
  virtual tresult BRINDLE_VST3_API beginEdit(ParamID id) = 0;
  virtual tresult BRINDLE_VST3_API performEdit(ParamID id, ParamValue valueNormalized) = 0;
  virtual tresult BRINDLE_VST3_API endEdit(ParamID id) = 0;
  virtual tresult BRINDLE_VST3_API restartComponent(int32 flags) = 0;
  static constexpr Uid iid = MakeUid(0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6);

 protected:
  ~IComponentHandler() = default;
};

// Declared early because createView and IPlugFrame use pointers to it before the full interface
// appears.
class IPlugView;

// The controller's own state slots (6 and 7) carry the same signatures as the
// component's setState/getState; they get their own C++ names so that one object
// can implement both interfaces with different behaviour.
class IEditController : public IPluginBase {
 public:
  virtual tresult BRINDLE_VST3_API setComponentState(IBStream* state) = 0;
  virtual tresult BRINDLE_VST3_API setControllerState(IBStream* state) = 0;
  virtual tresult BRINDLE_VST3_API getControllerState(IBStream* state) = 0;
  virtual int32 BRINDLE_VST3_API getParameterCount() = 0;
  virtual tresult BRINDLE_VST3_API getParameterInfo(int32 paramIndex, ParameterInfo* info) = 0;
  // The text buffer is a String128 seen as a bare pointer: write at most kString128Units units,
  // terminator included.
  virtual tresult BRINDLE_VST3_API getParamStringByValue(ParamID id, ParamValue valueNormalized,
                                                         TChar* string) = 0;
  virtual tresult BRINDLE_VST3_API getParamValueByString(ParamID id, TChar* string,
                                                         ParamValue* valueNormalized) = 0;
  virtual ParamValue BRINDLE_VST3_API normalizedParamToPlain(ParamID id,
                                                             ParamValue valueNormalized) = 0;
  virtual ParamValue BRINDLE_VST3_API plainParamToNormalized(ParamID id,
                                                             ParamValue plainValue) = 0;
  virtual ParamValue BRINDLE_VST3_API getParamNormalized(ParamID id) = 0;
  virtual tresult BRINDLE_VST3_API setParamNormalized(ParamID id, ParamValue value) = 0;
  virtual tresult BRINDLE_VST3_API setComponentHandler(IComponentHandler* handler) = 0;
  // The returned view carries one reference that passes to the caller; null means that no view of
  // that name is available.
  virtual IPlugView* BRINDLE_VST3_API createView(FIDString name) = 0;
  static constexpr Uid iid = MakeUid(0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E);

 protected:
  ~IEditController() = default;
};

// ---- Units and program lists ----

struct UnitInfo {
  UnitID id;
  UnitID parentUnitId;
  String128 name;
  ProgramListID programListId;
};

struct ProgramListInfo {
  ProgramListID id;
  String128 name;
  int32 programCount;
};

class IUnitInfo : public FUnknown {
 public:
  virtual int32 BRINDLE_VST3_API getUnitCount() = 0;
  virtual tresult BRINDLE_VST3_API getUnitInfo(int32 unitIndex, UnitInfo* info) = 0;
  virtual int32 BRINDLE_VST3_API getProgramListCount() = 0;
  virtual tresult BRINDLE_VST3_API getProgramListInfo(int32 listIndex, ProgramListInfo* info) = 0;
  virtual tresult BRINDLE_VST3_API getProgramName(ProgramListID listId, int32 programIndex,
                                                  TChar* name) = 0;
  virtual tresult BRINDLE_VST3_API getProgramInfo(ProgramListID listId, int32 programIndex,
                                                  CString attributeId,
                                                  TChar* attributeValue) = 0;
  virtual tresult BRINDLE_VST3_API hasProgramPitchNames(ProgramListID listId,
                                                        int32 programIndex) = 0;
  virtual tresult BRINDLE_VST3_API getProgramPitchName(ProgramListID listId, int32 programIndex,
                                                       int16 midiPitch, TChar* name) = 0;
  virtual UnitID BRINDLE_VST3_API getSelectedUnit() = 0;
  virtual tresult BRINDLE_VST3_API selectUnit(UnitID unitId) = 0;
  virtual tresult BRINDLE_VST3_API getUnitByBus(MediaType type, BusDirection dir, int32 busIndex,
                                                int32 channel, UnitID* unitId) = 0;
  // The first argument names either a program list or a unit, and both are plain int32
  // identifiers, so the call itself does not show which was meant.
  virtual tresult BRINDLE_VST3_API setUnitProgramData(int32 listOrUnitId, int32 programIndex,
                                                      IBStream* data) = 0;
  static constexpr Uid iid = MakeUid(0x3D4BD6B5, 0x913A4FD2, 0xA886E768, 0xA5EB92C1);

 protected:
  ~IUnitInfo() = default;
};

// ---- Host application ----

class IHostApplication : public FUnknown {
 public:
  virtual tresult BRINDLE_VST3_API getName(TChar* name) = 0;
  virtual tresult BRINDLE_VST3_API createInstance(TUID cid, TUID iid, void** obj) = 0;
  static constexpr Uid iid = MakeUid(0x58E595CC, 0xDB2D4969, 0x8B6AAF8C, 0x36A664E5);

 protected:
  ~IHostApplication() = default;
};

// ---- Editor views ----

struct ViewRect {
  // Holds edges, not a size: the width is right - left and the height bottom - top.
  int32 left;
  int32 top;
  int32 right;
  int32 bottom;
};

class IPlugFrame : public FUnknown {
 public:
  // A plug-in asks for a new size here, and a host that agrees calls the view's onSize in turn,
  // possibly before this call returns.
  virtual tresult BRINDLE_VST3_API resizeView(IPlugView* view, ViewRect* newSize) = 0;
  static constexpr Uid iid = MakeUid(0x367FAF01, 0xAFA94693, 0x8D4DA2A0, 0xED0882A3);

 protected:
  ~IPlugFrame() = default;
};

class IPlugView : public FUnknown {
 public:
  virtual tresult BRINDLE_VST3_API isPlatformTypeSupported(FIDString type) = 0;
  // Pairs with removed: parent is valid only between the two calls, so anything built inside that
  // window has to be gone when removed returns.
  virtual tresult BRINDLE_VST3_API attached(void* parent, FIDString type) = 0;
  virtual tresult BRINDLE_VST3_API removed() = 0;
  virtual tresult BRINDLE_VST3_API onWheel(float distance) = 0;
  virtual tresult BRINDLE_VST3_API onKeyDown(char16 key, int16 keyCode, int16 modifiers) = 0;
  virtual tresult BRINDLE_VST3_API onKeyUp(char16 key, int16 keyCode, int16 modifiers) = 0;
  virtual tresult BRINDLE_VST3_API getSize(ViewRect* size) = 0;
  virtual tresult BRINDLE_VST3_API onSize(ViewRect* newSize) = 0;
  virtual tresult BRINDLE_VST3_API onFocus(TBool state) = 0;
  virtual tresult BRINDLE_VST3_API setFrame(IPlugFrame* frame) = 0;
  virtual tresult BRINDLE_VST3_API canResize() = 0;
  // The rectangle goes in as the host's proposal and may be changed in place to the nearest size
  // the view accepts.
  virtual tresult BRINDLE_VST3_API checkSizeConstraint(ViewRect* rect) = 0;
  static constexpr Uid iid = MakeUid(0x5BC32507, 0xD06049EA, 0xA6151B52, 0x2B755B29);

 protected:
  ~IPlugView() = default;
};

// ---- Linux run loop ----

namespace linux_ui {

using FileDescriptor = int;
using TimerInterval = uint64_t;

// These callbacks return nothing, so a handler has no way to report failure to the run loop.
class IEventHandler : public FUnknown {
 public:
  virtual void BRINDLE_VST3_API onFDIsSet(FileDescriptor fd) = 0;
  static constexpr Uid iid = MakeUid(0x561E65C9, 0x13A0496F, 0x813A2C35, 0x654D7983);

 protected:
  ~IEventHandler() = default;
};

class ITimerHandler : public FUnknown {
 public:
  virtual void BRINDLE_VST3_API onTimer() = 0;
  static constexpr Uid iid = MakeUid(0x10BDD94F, 0x41424774, 0x821FAD8F, 0xECA72CA9);

 protected:
  ~ITimerHandler() = default;
};

// On Linux a plug-in obtains this by querying the IPlugFrame given to its view, and its handlers
// then run on the host's interface thread.
class IRunLoop : public FUnknown {
 public:
  virtual tresult BRINDLE_VST3_API registerEventHandler(IEventHandler* handler,
                                                        FileDescriptor fd) = 0;
  // Takes only the handler, so that object's address is what identifies the registration.
  // Unregister before destroying the handler, or the loop may call into freed memory;
  // unregisterTimer follows the same pattern.
  virtual tresult BRINDLE_VST3_API unregisterEventHandler(IEventHandler* handler) = 0;
  virtual tresult BRINDLE_VST3_API registerTimer(ITimerHandler* handler,
                                                 TimerInterval milliseconds) = 0;
  virtual tresult BRINDLE_VST3_API unregisterTimer(ITimerHandler* handler) = 0;
  static constexpr Uid iid = MakeUid(0x18C35366, 0x97764F1A, 0x9C5B8385, 0x7A871389);

 protected:
  ~IRunLoop() = default;
};

}  // namespace linux_ui

// ---- Layout checks (x86-64: natural alignment) ----

static_assert(sizeof(TChar) == 2, "UTF-16 code units");
static_assert(sizeof(String128) == 256, "String128");
static_assert(sizeof(TBool) == 1, "TBool");

// The checks cost nothing at run time and stop the build when a field is added, moved or resized.
// Here 64 + 256 + 128 = 448 bytes of text plus a four-byte flags field give 452.
static_assert(sizeof(PFactoryInfo) == 452, "PFactoryInfo");
static_assert(offsetof(PFactoryInfo, url) == 64, "PFactoryInfo.url");
static_assert(offsetof(PFactoryInfo, email) == 320, "PFactoryInfo.email");
static_assert(offsetof(PFactoryInfo, flags) == 448, "PFactoryInfo.flags");

static_assert(sizeof(PClassInfo) == 116, "PClassInfo");
static_assert(offsetof(PClassInfo, cardinality) == 16, "PClassInfo.cardinality");
static_assert(offsetof(PClassInfo, category) == 20, "PClassInfo.category");
static_assert(offsetof(PClassInfo, name) == 52, "PClassInfo.name");

static_assert(sizeof(PClassInfo2) == 440, "PClassInfo2");
static_assert(offsetof(PClassInfo2, classFlags) == 116, "PClassInfo2.classFlags");
static_assert(offsetof(PClassInfo2, subCategories) == 120, "PClassInfo2.subCategories");
static_assert(offsetof(PClassInfo2, vendor) == 248, "PClassInfo2.vendor");
static_assert(offsetof(PClassInfo2, version) == 312, "PClassInfo2.version");
static_assert(offsetof(PClassInfo2, sdkVersion) == 376, "PClassInfo2.sdkVersion");

static_assert(sizeof(PClassInfoW) == 696, "PClassInfoW");
static_assert(offsetof(PClassInfoW, name) == 52, "PClassInfoW.name");
static_assert(offsetof(PClassInfoW, classFlags) == 180, "PClassInfoW.classFlags");
static_assert(offsetof(PClassInfoW, subCategories) == 184, "PClassInfoW.subCategories");
static_assert(offsetof(PClassInfoW, vendor) == 312, "PClassInfoW.vendor");
static_assert(offsetof(PClassInfoW, version) == 440, "PClassInfoW.version");
static_assert(offsetof(PClassInfoW, sdkVersion) == 568, "PClassInfoW.sdkVersion");

// The 256-byte name begins at 12 and ends at 268. With nothing wider than four bytes in the
// structure, there is no padding and the total is 276.
static_assert(sizeof(BusInfo) == 276, "BusInfo");
static_assert(offsetof(BusInfo, channelCount) == 8, "BusInfo.channelCount");
static_assert(offsetof(BusInfo, name) == 12, "BusInfo.name");
static_assert(offsetof(BusInfo, busType) == 268, "BusInfo.busType");
static_assert(offsetof(BusInfo, flags) == 272, "BusInfo.flags");

static_assert(sizeof(RoutingInfo) == 12, "RoutingInfo");

static_assert(sizeof(ProcessSetup) == 24, "ProcessSetup");
static_assert(offsetof(ProcessSetup, maxSamplesPerBlock) == 8, "ProcessSetup.maxSamplesPerBlock");
static_assert(offsetof(ProcessSetup, sampleRate) == 16, "ProcessSetup.sampleRate");

static_assert(sizeof(AudioBusBuffers) == 24, "AudioBusBuffers");
static_assert(offsetof(AudioBusBuffers, silenceFlags) == 8, "AudioBusBuffers.silenceFlags");
static_assert(offsetof(AudioBusBuffers, channelBuffers32) == 16, "AudioBusBuffers.buffers");

static_assert(sizeof(ProcessData) == 80, "ProcessData");
static_assert(offsetof(ProcessData, numSamples) == 8, "ProcessData.numSamples");
static_assert(offsetof(ProcessData, numOutputs) == 16, "ProcessData.numOutputs");
static_assert(offsetof(ProcessData, inputs) == 24, "ProcessData.inputs");
static_assert(offsetof(ProcessData, outputs) == 32, "ProcessData.outputs");
static_assert(offsetof(ProcessData, inputParameterChanges) == 40, "ProcessData.inputChanges");
static_assert(offsetof(ProcessData, outputParameterChanges) == 48, "ProcessData.outputChanges");
static_assert(offsetof(ProcessData, inputEvents) == 56, "ProcessData.inputEvents");
static_assert(offsetof(ProcessData, outputEvents) == 64, "ProcessData.outputEvents");
static_assert(offsetof(ProcessData, processContext) == 72, "ProcessData.processContext");

// The last field ends at byte 108, and the doubles' 8-byte alignment rounds the size up to 112.
static_assert(sizeof(ProcessContext) == 112, "ProcessContext");
static_assert(offsetof(ProcessContext, tempo) == 72, "ProcessContext.tempo");
static_assert(offsetof(ProcessContext, chordKeyNote) == 88, "ProcessContext.chord");
static_assert(offsetof(ProcessContext, frameRateFramesPerSecond) == 96, "ProcessContext.frameRate");
static_assert(offsetof(ProcessContext, samplesToNextClock) == 104, "ProcessContext.clock");
static_assert(sizeof(Event) == 48, "Event");
static_assert(offsetof(Event, type) == 18, "Event.type");
static_assert(offsetof(Event, body) == 24, "Event.body");

static_assert(sizeof(ParameterInfo) == 792, "ParameterInfo");
static_assert(offsetof(ParameterInfo, title) == 4, "ParameterInfo.title");
static_assert(offsetof(ParameterInfo, shortTitle) == 260, "ParameterInfo.shortTitle");
static_assert(offsetof(ParameterInfo, units) == 516, "ParameterInfo.units");
static_assert(offsetof(ParameterInfo, stepCount) == 772, "ParameterInfo.stepCount");
// Three 256-byte texts from offset 4 end at 772, and stepCount brings that to 776. This is a
// multiple of 8, so the double follows without padding.
static_assert(offsetof(ParameterInfo, defaultNormalizedValue) == 776, "ParameterInfo.default");
static_assert(offsetof(ParameterInfo, unitId) == 784, "ParameterInfo.unitId");
static_assert(offsetof(ParameterInfo, flags) == 788, "ParameterInfo.flags");

static_assert(sizeof(UnitInfo) == 268, "UnitInfo");
static_assert(offsetof(UnitInfo, name) == 8, "UnitInfo.name");
static_assert(offsetof(UnitInfo, programListId) == 264, "UnitInfo.programListId");
static_assert(sizeof(ProgramListInfo) == 264, "ProgramListInfo");
static_assert(offsetof(ProgramListInfo, programCount) == 260, "ProgramListInfo.programCount");
static_assert(sizeof(ViewRect) == 16, "ViewRect");

}  // namespace vst3

#include "host/vst2/IPlugVST.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "framework/plug/Diagnostics.h"
#include "framework/plug/EntryBarrier.h"
#include "framework/plug/ParameterSnapshot.h"
#include "framework/plug/SinglePrecisionEcho.h"
#include "framework/plug/PluginLock.h"
#include "host/vst2/HostText.h"
#include "host/vst2/Vst2Programs.h"

namespace plug {

namespace {

// A host's pointer-sized value as a 32-bit index; anything outside the int
// range becomes -1, which no list accepts.
int ToIndex(intptr_t value) {
  // With 64-bit pointers a plain cast would wrap 4294967296 to 0 and select a real entry.
  if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
    return -1;
  return static_cast<int>(value);
}

// The interface's rectangle has 16-bit sides: 40000 pixels become 32767, where a plain cast would
// give -25536.
int16_t ToRectSide(int pixels) {
  if (pixels < 0) return 0;
  if (pixels > std::numeric_limits<int16_t>::max()) return std::numeric_limits<int16_t>::max();
  return static_cast<int16_t>(pixels);
}

// Where channel `index` of `buses` (their channels in order) lies: its bus and
// its place in that bus; a null bus outside them.
struct ChannelPlace {
  const BusDescription* bus = nullptr;
  int within = 0;
};

ChannelPlace PlaceOf(Table<BusDescription> buses, int index) {
  if (index < 0) return {};
  for (const BusDescription& bus : buses) {
    if (index < bus.channels.size()) return {&bus, index};
    index -= bus.channels.size();
  }
  return {};
}

// Whether `bus` is a left/right pair (two channels that do not say they are discrete).
bool IsStereoPair(const BusDescription& bus) { return bus.channels.size() == 2 && !bus.discrete; }

// The arrangement of one bus: mono, a stereo pair, or user-defined for any other
// (the mono splitter's two discrete parts among them).
int32_t BusArrangement(const BusDescription& bus) {
  if (bus.channels.empty()) return vst2::arrangement::kEmpty;
  if (bus.channels.size() == 1) return vst2::arrangement::kMono;
  return IsStereoPair(bus) ? vst2::arrangement::kStereo : vst2::arrangement::kUserDefined;
}

// One direction's speakers, named after its channels: a single bus has that
// bus's arrangement, several buses together a user-defined one. A stereo pair's
// speakers are left and right; every other channel's is a mono speaker.
void FillArrangement(vst2::SpeakerArrangement& arrangement, Table<BusDescription> buses) {
  arrangement = vst2::SpeakerArrangement{};
  const int declared = static_cast<int>(sizeof(arrangement.speakers) / sizeof(arrangement.speakers[0]));
  const int channels = ChannelCount(buses);
  arrangement.num_channels = channels < declared ? channels : declared;
  arrangement.type = buses.size() == 1 ? BusArrangement(buses[0])
                     : channels == 0   ? vst2::arrangement::kEmpty
                                       : vst2::arrangement::kUserDefined;
  for (int c = 0; c < arrangement.num_channels; ++c) {
    const ChannelPlace place = PlaceOf(buses, c);
    vst2::SpeakerProperties& speaker = arrangement.speakers[c];
    vst2::CopyToHost(speaker.name, place.bus->channels[place.within].name,
                     static_cast<int>(sizeof(speaker.name)));
    if (IsStereoPair(*place.bus))
      speaker.type = place.within == 0 ? vst2::speaker::kLeft : vst2::speaker::kRight;
    else
      speaker.type = vst2::speaker::kMono;
  }
}

}  // namespace

IPlugVST::IPlugVST(std::unique_ptr<IPlugBase> plug, vst2::HostCallback host)
    : plug_(std::move(plug)), host_(host) {
  if (!plug_) throw std::invalid_argument("IPlugVST needs a plug-in");
  PluginLockGuard guard(plug_->StateLock());
  plug_->SetHost(this);
  plug_->FillEmptyPresets();
  FillArrangement(input_arrangement_, plug_->Description().inputs);
  FillArrangement(output_arrangement_, plug_->Description().outputs);
  BuildRecord();
}

IPlugVST::~IPlugVST() {
  // The core is a member and is destroyed only after this body, so it must first forget the host
  // seam that is going away.
  if (plug_) plug_->SetHost(nullptr);
}

// Fills the record the host reads directly. The values are copies: a later change of the core's
// latency or preset count does not reach the host through it unless the record is written again.
void IPlugVST::BuildRecord() {
  const PluginDescription& description = plug_->Description();
  // Clears every field first, so whatever is not set below reads as zero or null.
  record_ = vst2::EffectRecord{};
  record_.magic = vst2::kEffectMagic;
  record_.dispatcher = &DispatcherEntry;
  record_.process = &ProcessAccumulatingEntry;
  record_.set_parameter = &SetParameterEntry;
  record_.get_parameter = &GetParameterEntry;
  // The host sees at least one program, even when the core holds no presets: counts of 0 and 1
  // both give 1.
  record_.num_programs = plug_->PresetCount() > 1 ? plug_->PresetCount() : 1;
  record_.num_params = plug_->ParameterCount();
  record_.num_inputs = plug_->InputChannelCount();
  record_.num_outputs = plug_->OutputChannelCount();
  int32_t flags = vst2::flags::kCanReplacing | vst2::flags::kCanDoubleReplacing;
  if (plug_->HasEditor()) flags |= vst2::flags::kHasEditor;
  // A mono input is accepted whatever the output count.
  if (plug_->LegalIO(1, -1)) flags |= vst2::flags::kCanMono;
  // This flag makes hosts save and restore through GetChunk and SetChunk instead of storing the
  // parameter values one by one.
  if (description.saves_state_as_chunks) flags |= vst2::flags::kProgramChunks;
  if (description.instrument) flags |= vst2::flags::kIsSynth;
  record_.flags = flags;
  record_.initial_delay = description.latency;
  record_.io_ratio = 1.0f;
  // The way back from the C record to this object; FromRecord reads it in the entries.
  record_.object = this;
  record_.unique_id = description.unique_id;
  record_.version = DecimalVersion(description.version);
  // The two sample types share one template, so their checks and failure handling stay the same.
  record_.process_replacing = &ProcessReplacingEntry<float>;
  record_.process_double_replacing = &ProcessReplacingEntry<double>;
}

// ---- Static entries: argument checks and the exception barrier ----

IPlugVST* IPlugVST::FromRecord(vst2::EffectRecord* effect) {
  // The magic number is compared before the object pointer is used, so a null record or one of
  // another kind gives null, which the entries report as misuse.
  if (effect == nullptr || effect->magic != vst2::kEffectMagic) return nullptr;
  return static_cast<IPlugVST*>(effect->object);
}

// Entry for everything that is neither audio nor a parameter value. It is noexcept, so an
// exception that got past the barriers would end the host's process. Event lists take the audio
// thread's path; for any other opcode, reports queued on the audio thread are written out first.
intptr_t IPlugVST::DispatcherEntry(vst2::EffectRecord* effect, int32_t opcode, int32_t index,
                                   intptr_t value, void* ptr, float opt) noexcept {
  IPlugVST* self = FromRecord(effect);
  // The event list comes on the audio thread: its reports are queued.
  const bool audio_thread = opcode == vst2::op::kProcessEvents;
  if (self == nullptr) {
    if (audio_thread) {
      return diagnostics::MisuseFromAudioThread<intptr_t>(0, "VST2 dispatcher",
                                                          "not an effect of this module");
    }
    return diagnostics::Misuse<intptr_t>(0, "VST2 dispatcher", "not an effect of this module");
  }
  if (audio_thread) {
    return AudioBarrier("VST2 dispatcher (events)", intptr_t{0},
                        [&] { return self->Dispatch(opcode, index, value, ptr, opt); });
  }
  diagnostics::Flush();
  // The watch hears of these calls before Dispatch judges their values, so a sample rate that is
  // then ignored still counts in the call order.
  if (opcode == vst2::op::kSetSampleRate) self->watch_.SetupCall("VST2 setSampleRate");
  if (opcode == vst2::op::kSetBlockSize) self->watch_.SetupCall("VST2 setBlockSize");
  if (opcode == vst2::op::kMainsChanged) self->watch_.Activation("VST2 mainsChanged", value != 0);
  // Close must not go through Dispatch: the lock guard there would still hold a lock of the core
  // when the deletion destroys it, and would then unlock freed memory.
  if (opcode == vst2::op::kClose) {
    Barrier("VST2 close", [&] {
      // The window closes on this (the interface) thread, under no lock.
      PlugEditor* editor = self->plug_->ExistingEditor();
      if (editor != nullptr && editor->IsWindowOpen()) editor->CloseWindow();
      // The record is part of the object, so the host's effect pointer is invalid from here on and
      // nothing below may use self.
      delete self;
    });
    return 0;
  }
  return Barrier("VST2 dispatcher", intptr_t{0},
                 [&] { return self->Dispatch(opcode, index, value, ptr, opt); });
}

// The older entry, which adds to what the output buffers already hold. Its failure handler is
// therefore empty: zeroing the buffers would erase the sound other effects have put there, while
// leaving them alone merely adds nothing more.
void IPlugVST::ProcessAccumulatingEntry(vst2::EffectRecord* effect, float** inputs,
                                        float** outputs, int32_t frames) noexcept {
  IPlugVST* self = FromRecord(effect);
  if (self == nullptr) {
    diagnostics::ReportMisuseFromAudioThread("VST2 process", "not an effect of this module");
    return;
  }
  if (frames < 0) diagnostics::ReportMisuseFromAudioThread("VST2 process", "negative frame count");
  // Zero frames return quietly; a negative count returns too, but has been reported above.
  if (frames <= 0) return;
  HostCallWatch::Processing processing(self->watch_, "VST2 process");
  AudioBarrierVoid(
      "VST2 process", [&] { self->Process(inputs, outputs, frames, true); }, [] {});
}

// The replacing entry owns the contents of the outputs. A block that fails is therefore
// overwritten with silence, or the host would play whatever the buffers held before or a
// half-written block.
template <typename Sample>
void IPlugVST::ProcessReplacingEntry(vst2::EffectRecord* effect, Sample** inputs,
                                     Sample** outputs, int32_t frames) noexcept {
  IPlugVST* self = FromRecord(effect);
  if (self == nullptr) {
    diagnostics::ReportMisuseFromAudioThread("VST2 processReplacing",
                                             "not an effect of this module");
    return;
  }
  if (frames < 0) {
    diagnostics::ReportMisuseFromAudioThread("VST2 processReplacing", "negative frame count");
  }
  if (frames <= 0) return;
  // Opened only after the checks, so a rejected call does not count as processing; it closes when
  // the entry returns, after any silencing.
  HostCallWatch::Processing processing(self->watch_, "VST2 processReplacing");
  AudioBarrierVoid(
      "VST2 processReplacing", [&] { self->Process(inputs, outputs, frames, false); },
      [&] { self->SilenceOutputs(outputs, frames); });
}

// Hosts call these from the audio thread as well: their reports are queued.
void IPlugVST::SetParameterEntry(vst2::EffectRecord* effect, int32_t index, float value) noexcept {
  IPlugVST* self = FromRecord(effect);
  if (self == nullptr) {
    diagnostics::ReportMisuseFromAudioThread("VST2 setParameter", "not an effect of this module");
    return;
  }
  AudioBarrierVoid(
      "VST2 setParameter",
      [&] {
        if (index < 0 || index >= self->plug_->ParameterCount()) {
          diagnostics::ReportMisuseFromAudioThread("VST2 setParameter",
                                                   "parameter index out of range");
          return;
        }
        // A host writing back the value it read (or was told of by automate)
        // leaves the exact value in place.
        if (IsSinglePrecisionEcho(self->plug_->GetParameterNormalized(index), value)) return;
        // A value set after a program change: that change is no longer part of a restore.
        self->program_change_open_.store(false, std::memory_order_relaxed);
        self->plug_->SetParameterFromHost(index, static_cast<double>(value));
      },
      [] {});
}

float IPlugVST::GetParameterEntry(vst2::EffectRecord* effect, int32_t index) noexcept {
  IPlugVST* self = FromRecord(effect);
  if (self == nullptr) {
    return diagnostics::MisuseFromAudioThread(0.0f, "VST2 getParameter",
                                              "not an effect of this module");
  }
  // 0 is the answer both for a failure and for a bad index. It is also a valid normalized value,
  // so the host cannot tell the cases apart; only the diagnostics can.
  return AudioBarrier("VST2 getParameter", 0.0f, [&] {
    if (index < 0 || index >= self->plug_->ParameterCount()) {
      return diagnostics::MisuseFromAudioThread(0.0f, "VST2 getParameter",
                                                "parameter index out of range");
    }
    return static_cast<float>(self->plug_->GetParameterNormalized(index));
  });
}

// ---- Processing ----

template <typename Sample>
void IPlugVST::Process(Sample** inputs, Sample** outputs, int32_t frames, bool accumulate) {
  AskProcessLevel();
  // The core takes the processing lock for the block and reads null arrays and
  // null channels as silence and nowhere: the host's arrays go straight through.
  if constexpr (std::is_same_v<Sample, float>) {
    plug_->ProcessFloat(inputs, outputs, frames, accumulate);
  } else {
    plug_->ProcessDouble(inputs, outputs, frames);
  }
}

template <typename Sample>
void IPlugVST::SilenceOutputs(Sample** outputs, int32_t frames) {
  if (outputs == nullptr || frames <= 0) return;
  // Goes by the output count in the record, which is the count the host was told to size its array
  // for. A null channel is skipped. All-zero bytes are 0.0 in both sample formats.
  for (int c = 0; c < record_.num_outputs; ++c) {
    if (outputs[c] != nullptr) std::memset(outputs[c], 0, sizeof(Sample) * static_cast<size_t>(frames));
  }
}

void IPlugVST::AskProcessLevel() {
  const intptr_t level = CallHost(vst2::host_op::kGetCurrentProcessLevel, 0, 0, nullptr, 0.0f);
  plug_->SetOfflineProcessing(level == vst2::process_level::kOffline);
}

// ---- Host seam: edits made in the editor ----

intptr_t IPlugVST::CallHost(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
  // Every callback goes through here, so without a host function edits and queries simply answer
  // 0.
  if (host_ == nullptr) return 0;
  return host_(&record_, opcode, index, value, ptr, opt);
}

// BeginEdit, PerformEdit and EndEdit reach the host as begin-edit, automate and end-edit. Hosts
// use the outer two to treat a whole drag as one gesture.
void IPlugVST::BeginEdit(int parameter_index) {
  CallHost(vst2::host_op::kBeginEdit, parameter_index, 0, nullptr, 0.0f);
}

void IPlugVST::PerformEdit(int parameter_index, double normalized) {
  // The new value travels in the float argument, normalized, and so loses the precision beyond a
  // float.
  CallHost(vst2::host_op::kAutomate, parameter_index, 0, nullptr, static_cast<float>(normalized));
}

void IPlugVST::EndEdit(int parameter_index) {
  CallHost(vst2::host_op::kEndEdit, parameter_index, 0, nullptr, 0.0f);
}

void IPlugVST::IdentifyHostOnce() {
  if (host_identified_) return;
  // Set before the host is called, so a second open asks nothing again, even if the first round of
  // queries failed.
  host_identified_ = true;
  // Room beyond the 64 bytes the interface allows, for hosts that write more.
  char product[256] = {};
  CallHost(vst2::host_op::kGetProductString, 0, 0, product, 0.0f);
  // A host may fill the buffer to its end without a terminator; this byte keeps IdentifyHost from
  // reading beyond it.
  product[sizeof(product) - 1] = '\0';
  known_host_ = vst2::IdentifyHost(product);
  const intptr_t version = CallHost(vst2::host_op::kGetVendorVersion, 0, 0, nullptr, 0.0f);
  // A version outside the int range is stored as -1.
  host_version_ = ToIndex(version);
}

// ---- Dispatcher ----

intptr_t IPlugVST::Dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
  // Events come with the audio thread's blocks: the processing lock. The editor's
  // opcodes draw and take no lock. Every other opcode reads or writes presets,
  // state or setup: the state lock, which the audio thread never takes (the setup
  // entries take the processing lock themselves). Set program takes it for the
  // change alone and tells the host afterwards.
  const bool editor_call = opcode == vst2::op::kEditGetRect || opcode == vst2::op::kEditOpen ||
                           opcode == vst2::op::kEditClose || opcode == vst2::op::kEditIdle;
  std::unique_lock<PluginLock> guard;
  if (opcode == vst2::op::kProcessEvents)
    guard = std::unique_lock<PluginLock>(plug_->Lock());
  else if (!editor_call && opcode != vst2::op::kSetProgram && opcode != vst2::op::kSetChunk)
    guard = std::unique_lock<PluginLock>(plug_->StateLock());
  IPlugBase& plug = *plug_;
  const PluginDescription& description = plug.Description();
  PlugParameter* parameter = plug.ParameterAt(index);

  switch (opcode) {
    case vst2::op::kOpen:
      IdentifyHostOnce();
      plug.NotifyAllParameters();
      return 0;

    case vst2::op::kSetProgram:
      return SetProgram(value);

    case vst2::op::kGetProgram:
      return plug.CurrentPresetIndex();

    case vst2::op::kSetProgramName:
      if (ptr != nullptr) {
        const std::string name = vst2::ReadFromHost(ptr, kMaxPresetNameLength);
        plug.RenameCurrentPreset(name.c_str());
      }
      return 0;

    case vst2::op::kGetProgramName: {
      const PresetSlot* slot = plug.PresetAt(plug.CurrentPresetIndex());
      vst2::CopyToHost(ptr, slot != nullptr ? slot->name : std::string(),
                       vst2::text_size::kProgramName);
      return 0;
    }

    case vst2::op::kGetParamLabel:
      if (parameter != nullptr)
        vst2::CopyToHost(ptr, plug.ParameterLabel(index), vst2::text_size::kParamLabel);
      return 0;

    case vst2::op::kGetParamDisplay:
      if (parameter != nullptr)
        vst2::CopyToHost(ptr, plug.ParameterDisplay(index), kParamDisplayWritten);
      return 0;

    case vst2::op::kGetParamName:
      // The whole name, as hosts that show long names expect.
      if (parameter != nullptr) vst2::CopyToHost(ptr, plug.ParameterName(index), kParamNameWritten);
      return 0;

    case vst2::op::kSetSampleRate:
      // The core ignores a rate it cannot run at; the effect then stays as it was.
      if (!AcceptedSampleRate(static_cast<double>(opt))) return 0;
      plug.SetSampleRate(static_cast<double>(opt));
      plug.ResetFromHost();
      return 0;

    case vst2::op::kSetBlockSize: {
      if (value < 1) return 0;
      // Longer blocks are processed in pieces of the core's largest scratch.
      const intptr_t frames = value < kMaxScratchFrames ? value : kMaxScratchFrames;
      plug.SetBlockSize(static_cast<int>(frames));
      plug.ResetFromHost();
      return 0;
    }

    case vst2::op::kMainsChanged:
      // Off also resets; on runs the activation hook only.
      if (value != 0) AskProcessLevel();
      plug.ActivateFromHost(value != 0);
      return 0;

    case vst2::op::kEditGetRect:
      return EditorRect(ptr);
    case vst2::op::kEditOpen:
      return EditorOpen(ptr);
    case vst2::op::kEditClose:
      return EditorClose();
    case vst2::op::kEditIdle:
      return EditorIdle();

    case vst2::op::kIdentify:
      return vst2::kIdentifyAnswer;

    case vst2::op::kGetChunk:
      // A host storing the state has taken the program change as it is.
      program_change_open_.store(false, std::memory_order_relaxed);
      return GetChunk(index, ptr);
    case vst2::op::kSetChunk:
      return SetChunk(index, value, ptr);

    case vst2::op::kProcessEvents:
      return ProcessEvents(ptr);

    case vst2::op::kCanBeAutomated:
      return 1;

    case vst2::op::kString2Parameter:
      if (parameter == nullptr) return 0;
      if (ptr == nullptr) return 1;
      program_change_open_.store(false, std::memory_order_relaxed);
      return plug.SetParameterFromText(index, static_cast<const char*>(ptr)) ? 1 : 0;

    case vst2::op::kGetProgramNameIndexed: {
      const PresetSlot* slot = plug.PresetAt(index);
      const std::string name = slot != nullptr ? slot->name : std::string();
      if (ptr == nullptr) return 0;
      vst2::CopyToHost(ptr, name, vst2::text_size::kProgramName);
      return name.empty() ? 0 : 1;
    }

    case vst2::op::kGetInputProperties:
      return PinProperties(false, index, ptr);
    case vst2::op::kGetOutputProperties:
      return PinProperties(true, index, ptr);

    case vst2::op::kGetPlugCategory:
      return description.instrument ? vst2::category::kSynth : vst2::category::kEffect;

    case vst2::op::kSetSpeakerArrangement:
      return SetSpeakerArrangement(value, ptr);

    case vst2::op::kGetEffectName:
      if (ptr == nullptr) return 0;
      vst2::CopyToHost(ptr, description.effect_name, vst2::text_size::kEffectName);
      return 1;

    case vst2::op::kGetVendorString:
      if (ptr == nullptr) return 0;
      vst2::CopyToHost(ptr, description.manufacturer_name, vst2::text_size::kVendor);
      return 1;

    case vst2::op::kGetProductString:
      if (ptr == nullptr) return 0;
      vst2::CopyToHost(ptr, description.product_name, vst2::text_size::kProduct);
      return 1;

    case vst2::op::kGetVendorVersion:
      return DecimalVersion(description.version);

    case vst2::op::kVendorSpecific:
      return VendorSpecific(index, value, ptr, opt);

    case vst2::op::kCanDo:
      return CanDo(ptr);

    case vst2::op::kGetTailSize:
      return 0;

    case vst2::op::kGetVstVersion:
      return vst2::kInterfaceVersion;

    case vst2::op::kGetMidiKeyName:
      if (ptr != nullptr) static_cast<vst2::MidiKeyName*>(ptr)->key_name[0] = '\0';
      return 0;

    case vst2::op::kGetSpeakerArrangement:
      return GetSpeakerArrangement(value, ptr);

    default:
      return 0;
  }
}

intptr_t IPlugVST::SetProgram(intptr_t value) {
  // The edits of the program being left stay in its slot (for effects that do
  // not save state as chunks); an invalid number selects nothing.
  const ParameterSnapshot before(*plug_);
  {
    PluginLockGuard guard(plug_->StateLock());
    program_change_open_.store(false, std::memory_order_relaxed);
    after_program_.reset();
    if (!plug_->SaveFullState(before_program_)) before_program_.Clear();
    if (!ChangeProgram(*plug_, ToIndex(value))) return 0;
    after_program_.emplace(*plug_);
    program_change_open_.store(before_program_.Size() > 0, std::memory_order_relaxed);
  }
  // The host records what the program changed as it records the editor's edits,
  // then reads the program's name and the displays again. Called outside the
  // state lock: a host may answer from another thread that needs it.
  before.ForEachChanged([this](int index, double normalized) { PerformEdit(index, normalized); });
  CallHost(vst2::host_op::kUpdateDisplay, 0, 0, nullptr, 0.0f);
  return 0;
}

// Hands the host a pointer into a chunk this object owns, not a copy, so the chunk has to outlast
// the call. Bank and program have a chunk each, so fetching one does not overwrite the bytes
// handed out for the other.
intptr_t IPlugVST::GetChunk(int32_t index, void* ptr) {
  if (ptr == nullptr) return 0;
  // Index 0 asks for the bank, anything else for the current program.
  StateChunk& chunk = index == 0 ? bank_chunk_ : program_chunk_;
  const bool written = index == 0 ? WriteBankChunk(*plug_, chunk) : plug_->SaveFullState(chunk);
  // On failure or with no bytes the host's pointer is left unwritten; the answer 0 tells it not to
  // read one.
  if (!written || chunk.Size() == 0) return 0;
  *static_cast<void**>(ptr) = chunk.Data();
  return chunk.Size();
}

intptr_t IPlugVST::SetChunk(int32_t index, intptr_t size, const void* data) {
  // A set chunk right after a program change, nothing having stored or changed
  // a value in between, restores one state with it: Ardour 7.3 reloading a
  // session sets the values it keeps itself, selects the stored program and
  // then hands over the stored chunk. The program change is then the session's,
  // not a user's choice (a user choosing the current program again gets it
  // back, with no chunk after it): the chunk's values take its place in the
  // host's controls too, and a chunk refused leaves the values from before
  // the program change (the host's own), which the host is told of again.
  std::optional<ParameterSnapshot> reported;
  bool taken = false;
  {
    PluginLockGuard guard(plug_->StateLock());
    if (after_program_) reported.emplace(std::move(*after_program_));
    after_program_.reset();
    const bool restore = program_change_open_.exchange(false, std::memory_order_relaxed) &&
                         reported.has_value() && !reported->AnyChanged();
    if (!restore) reported.reset();
    // Without bytes there is nothing to restore: the state stays as it is.
    if (data == nullptr || size < 1 || size > kMaxChunkBytes) return 0;
    const bool bank = index == 0;
    StateChunk& chunk = bank ? bank_chunk_ : program_chunk_;
    taken = RestoreChunk(*plug_, data, static_cast<int>(size), bank, chunk);
    // The current slot keeps its values: the program chosen again still reloads it.
    if (!taken && reported) plug_->LoadFullState(before_program_, IPlugBase::CurrentSlot::kKeepsItsValues);
  }
  if (reported) {
    // Outside the state lock, as set program tells the host.
    reported->ForEachChanged([this](int i, double normalized) { PerformEdit(i, normalized); });
    CallHost(vst2::host_op::kUpdateDisplay, 0, 0, nullptr, 0.0f);
  }
  return taken ? 1 : 0;
}

// Sends each MIDI event of the list back to the host, one callback per event and in the order
// received. It runs under the processing lock that Dispatch took.
intptr_t IPlugVST::ProcessEvents(const void* ptr) {
  if (ptr == nullptr) return 0;
  const auto* list = static_cast<const vst2::Events*>(ptr);
  for (int32_t i = 0; i < list->num_events; ++i) {
    const vst2::Event* event = list->events[i];
    // Only the type says which structure lies behind the pointer, so it is tested before the cast;
    // null entries and other kinds of event are skipped.
    if (event == nullptr || event->type != vst2::kMidiEventType) continue;
    const auto* midi = reinterpret_cast<const vst2::MidiEvent*>(event);
    // Passed straight back to the host as a list of one.
    vst2::MidiEvent echo{};
    // Only the time offset and the three message bytes are carried over; the other fields stay
    // zero. The copy lives on the stack, so its address is good only during the callback.
    echo.type = vst2::kMidiEventType;
    echo.byte_size = static_cast<int32_t>(sizeof(vst2::MidiEvent));
    echo.delta_frames = midi->delta_frames;
    echo.midi_data[0] = midi->midi_data[0];
    echo.midi_data[1] = midi->midi_data[1];
    echo.midi_data[2] = midi->midi_data[2];
    vst2::Events out{};
    out.num_events = 1;
    // The list stores pointers to the general event type, which the host tells apart by the type
    // field set above.
    out.events[0] = reinterpret_cast<vst2::Event*>(&echo);
    CallHost(vst2::host_op::kProcessEvents, 0, 0, &out, 0.0f);
  }
  return 1;
}

intptr_t IPlugVST::PinProperties(bool output, int32_t index, void* ptr) {
  const PluginDescription& description = plug_->Description();
  const ChannelPlace place = PlaceOf(output ? description.outputs : description.inputs, index);
  if (ptr == nullptr || place.bus == nullptr) return 0;
  auto* pin = static_cast<vst2::PinProperties*>(ptr);
  *pin = vst2::PinProperties{};
  vst2::CopyToHost(pin->label, place.bus->channels[place.within].name, vst2::kPinLabelSize);
  pin->flags = vst2::pin::kActive;
  // A stereo pair is marked on its first (left) channel.
  if (IsStereoPair(*place.bus) && place.within == 0) pin->flags |= vst2::pin::kStereoPair;
  pin->arrangement_type = BusArrangement(*place.bus);
  return 1;
}

// The interface passes the input arrangement's address in the integer argument and the output's in
// the pointer. Only the channel counts are used, not the speaker types.
intptr_t IPlugVST::SetSpeakerArrangement(intptr_t inputs, void* outputs) {
  const auto* in = reinterpret_cast<const vst2::SpeakerArrangement*>(inputs);
  const auto* out = static_cast<const vst2::SpeakerArrangement*>(outputs);
  // Channels below the host's count are connected, the rest disconnected: with two inputs and an
  // arrangement of one, channel 0 is connected and channel 1 is not. A null arrangement leaves its
  // side unchanged.
  if (in != nullptr) {
    for (int c = 0; c < plug_->InputChannelCount(); ++c)
      plug_->SetInputConnected(c, c < in->num_channels);
  }
  if (out != nullptr) {
    for (int c = 0; c < plug_->OutputChannelCount(); ++c)
      plug_->SetOutputConnected(c, c < out->num_channels);
  }
  return 1;
}

// Here the two arguments are addresses of the host's pointers, which are set to this object's
// arrangements. Those were filled from the core's channel counts in the constructor, and
// SetSpeakerArrangement does not alter them.
intptr_t IPlugVST::GetSpeakerArrangement(intptr_t inputs, void* outputs) {
  auto** in = reinterpret_cast<vst2::SpeakerArrangement**>(inputs);
  auto** out = static_cast<vst2::SpeakerArrangement**>(outputs);
  if (in == nullptr && out == nullptr) return 0;
  if (in != nullptr) *in = &input_arrangement_;
  if (out != nullptr) *out = &output_arrangement_;
  return 1;
}

// Answers the host's capability questions by exact, case-sensitive name; an unknown name gets 0.
intptr_t IPlugVST::CanDo(const void* ptr) {
  if (ptr == nullptr) return 0;
  const char* feature = static_cast<const char*>(ptr);
  // strcmp against a literal reads no further than the literal's length.
  if (std::strcmp(feature, "receiveVstTimeInfo") == 0) return 1;
  // This question also tells something about the host: one that asks knows the extension, and that
  // is remembered. The next question works the same way.
  if (std::strcmp(feature, "hasCockosExtensions") == 0) {
    cockos_extensions_ = true;
    return vst2::kCockosYes;
  }
  if (std::strcmp(feature, "hasCockosViewAsConfig") == 0) {
    cockos_view_as_config_ = true;
    return vst2::kCockosYes;
  }
  // The four event questions share one answer, taken from the description's MIDI flag.
  const bool midi = plug_->Description().receives_midi;
  if (std::strcmp(feature, "sendVstEvents") == 0 || std::strcmp(feature, "sendVstMidiEvent") == 0 ||
      std::strcmp(feature, "receiveVstEvents") == 0 ||
      std::strcmp(feature, "receiveVstMidiEvent") == 0)
    return midi ? 1 : 0;
  return 0;
}

intptr_t IPlugVST::VendorSpecific(int32_t index, intptr_t value, void* ptr, float opt) {
  const PlugParameter* parameter = plug_->ParameterAt(ToIndex(value));
  // REAPER numbers its queries after the dispatcher opcodes they extend.
  if (index == vst2::op::kGetParamDisplay) {
    if (ptr == nullptr) return 0;
    const std::string text =
        parameter != nullptr ? plug_->ParameterDisplayNormalized(ToIndex(value), static_cast<double>(opt))
                             : std::string();
    vst2::CopyToHost(ptr, text, kParamDisplayWritten);
    return vst2::kCockosFilled;
  }
  if (index == vst2::op::kGetParamName) {
    return parameter != nullptr && parameter->GetType() != PlugParameter::kTypeDouble
               ? vst2::kCockosFilled
               : 0;
  }
  return 0;
}

// ---- Editor ----

intptr_t IPlugVST::EditorRect(void* ptr) {
  // The size comes from the editor object rather than its window, so a host can ask for it before
  // it opens the editor.
  if (!plug_->HasEditor() || ptr == nullptr) return 0;
  PlugEditor* editor = plug_->Editor();
  if (editor == nullptr) return 0;
  editor_rect_.top = 0;
  editor_rect_.left = 0;
  editor_rect_.bottom = ToRectSide(editor->Height());
  editor_rect_.right = ToRectSide(editor->Width());
  *static_cast<vst2::Rect**>(ptr) = &editor_rect_;
  return 1;
}

intptr_t IPlugVST::EditorOpen(void* parent) {
  constexpr const char* kWhere = "VST2 effEditOpen";
  if (!plug_->HasEditor())
    return diagnostics::Misuse<intptr_t>(0, kWhere, "the effect has no editor");
  if (parent == nullptr) return diagnostics::Misuse<intptr_t>(0, kWhere, "no parent window");
  PlugEditor* editor = plug_->Editor();
  if (editor == nullptr) {
    diagnostics::ReportFailure(kWhere, "the editor could not be made");
    return 0;
  }
  // Some hosts open twice; the window follows the latest parent.
  if (editor->IsWindowOpen()) editor->CloseWindow();
  if (editor->OpenWindow(parent)) return 1;
  diagnostics::ReportFailure(kWhere, "the editor window did not open");
  return 0;
}

intptr_t IPlugVST::EditorClose() {
  if (!plug_->HasEditor()) return 0;
  PlugEditor* editor = plug_->ExistingEditor();
  // Only the window goes; the editor object stays, so a later EditorOpen can show it again.
  // Closing when no window is open does nothing and still answers 1.
  if (editor != nullptr && editor->IsWindowOpen()) editor->CloseWindow();
  return 1;
}

intptr_t IPlugVST::EditorIdle() {
  PlugEditor* editor = plug_->ExistingEditor();
  // Hosts may keep sending idle after the window has closed, so the editor is called only while
  // one is open.
  if (editor != nullptr && editor->IsWindowOpen()) editor->Idle();
  return 0;
}

}  // namespace plug

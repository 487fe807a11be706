#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "framework/plug/HostCallWatch.h"
#include "framework/plug/HostSeam.h"
#include "framework/plug/IPlugBase.h"
#include "framework/plug/ParameterSnapshot.h"
#include "framework/plug/StateChunk.h"
#include "host/vst2/KnownHost.h"
#include "host/vst2/Vst2Abi.h"

namespace plug {

// The VST2 adapter: owns one plug-in core and the effect record a VST2 host
// sees, answers the host's dispatcher, processing and parameter calls through
// the core's shared entry points (programs and chunks through Vst2Programs.h),
// and reports the editor's edits back to the host. Every entry point runs behind the exception barrier
// (framework/plug/EntryBarrier.h): nothing is thrown into a host, and what is
// swallowed or misused is reported to the diagnostics sink.
// The object deletes itself when the host closes the effect.
// Threads: processing entries and the events opcode are the audio thread's and
// run under the core's processing lock; the editor opcodes run on the interface
// thread under no lock; set/get parameter come from any thread and take no lock;
// every other opcode runs under the core's state lock (the setup opcodes then take
// the processing lock inside the core); set program and set chunk hold it for the
// change and report the changed values to the host after releasing it.
class IPlugVST final : public HostSeam {
 public:
  // Largest chunk accepted from a host.
  static constexpr intptr_t kMaxChunkBytes = 16 << 20;
  // The name buffer hosts get for op 8: up to the core's 31 characters.
  static constexpr int kParamNameWritten = kMaxParameterTextLength + 1;
  // The display texts hosts get for op 7 (and for REAPER's formatted values): up
  // to 23 characters, so that a choice such as "Transient" shows whole. The
  // interface's nominal 8 bytes would cut it; hosts give these texts more room,
  // as widely used plug-in frameworks write 24 bytes here.
  static constexpr int kParamDisplayWritten = 24;

  // Takes ownership of `plug` (which must not be null), fills its free preset
  // slots and builds the record. `host` may be null; the host is then never called.
  IPlugVST(std::unique_ptr<IPlugBase> plug, vst2::HostCallback host);
  ~IPlugVST() override;
  IPlugVST(const IPlugVST&) = delete;
  IPlugVST& operator=(const IPlugVST&) = delete;

  vst2::EffectRecord* Record() { return &record_; }
  IPlugBase& Plug() { return *plug_; }
  vst2::KnownHost Host() const { return known_host_; }

  // Edits made in the editor, forwarded to the host (ops 43, 0, 44).
  void BeginEdit(int parameter_index) override;
  void PerformEdit(int parameter_index, double normalized) override;
  void EndEdit(int parameter_index) override;

 private:
  static IPlugVST* FromRecord(vst2::EffectRecord* effect);
  static intptr_t DispatcherEntry(vst2::EffectRecord* effect, int32_t opcode, int32_t index,
                                  intptr_t value, void* ptr, float opt) noexcept;
  static void ProcessAccumulatingEntry(vst2::EffectRecord* effect, float** inputs,
                                       float** outputs, int32_t frames) noexcept;
  // The float and the double replacing entry.
  template <typename Sample>
  static void ProcessReplacingEntry(vst2::EffectRecord* effect, Sample** inputs,
                                    Sample** outputs, int32_t frames) noexcept;
  static void SetParameterEntry(vst2::EffectRecord* effect, int32_t index, float value) noexcept;
  static float GetParameterEntry(vst2::EffectRecord* effect, int32_t index) noexcept;

  intptr_t Dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);
  intptr_t CallHost(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);
  void BuildRecord();
  void IdentifyHostOnce();

  template <typename Sample>
  void Process(Sample** inputs, Sample** outputs, int32_t frames, bool accumulate);
  // Asks the host whether it renders offline (op 23) and tells the core. The host
  // answers for the thread that asks: the audio thread before every block, the main
  // thread at resume (an early word makes the offline table storage there).
  void AskProcessLevel();
  template <typename Sample>
  void SilenceOutputs(Sample** outputs, int32_t frames);

  // Opcode handlers that need more than a line.
  // The dispatcher's thread: selects the program, then automates each parameter
  // it changed and asks the host to update its display.
  intptr_t SetProgram(intptr_t value);
  intptr_t GetChunk(int32_t index, void* ptr);
  // The dispatcher's thread, taking the state lock itself: restores the chunk;
  // when it follows a program change as part of one restore (below), the host
  // is then told the values that replace the ones the program change reported.
  intptr_t SetChunk(int32_t index, intptr_t size, const void* data);
  intptr_t ProcessEvents(const void* ptr);
  intptr_t PinProperties(bool output, int32_t index, void* ptr);
  intptr_t SetSpeakerArrangement(intptr_t inputs, void* outputs);
  intptr_t GetSpeakerArrangement(intptr_t inputs, void* outputs);
  intptr_t CanDo(const void* ptr);
  intptr_t VendorSpecific(int32_t index, intptr_t value, void* ptr, float opt);
  intptr_t EditorRect(void* ptr);
  intptr_t EditorOpen(void* parent);
  intptr_t EditorClose();
  intptr_t EditorIdle();

  std::unique_ptr<IPlugBase> plug_;
  vst2::HostCallback host_;
  vst2::EffectRecord record_{};

  // Handed to the host and read after the call returns: they live as long as
  // the instance.
  vst2::Rect editor_rect_{};
  StateChunk bank_chunk_;
  StateChunk program_chunk_;
  vst2::SpeakerArrangement input_arrangement_{};
  vst2::SpeakerArrangement output_arrangement_{};

  // A host restoring a session may select the stored program and then hand over
  // the stored chunk (Ardour does: set program, then set chunk, right after it
  // has set the values it keeps itself). Until the next call that stores or
  // changes values, the last program change is open: the state from before it
  // and the values it reported to the host. Set under the state lock on the
  // dispatcher's thread; any thread's set parameter closes it.
  StateChunk before_program_;
  std::optional<ParameterSnapshot> after_program_;
  std::atomic<bool> program_change_open_{false};

  // The order of the host's setup and processing calls, for the diagnostics.
  HostCallWatch watch_;

  bool host_identified_ = false;
  vst2::KnownHost known_host_ = vst2::KnownHost::kUnknown;
  int32_t host_version_ = 0;
  bool cockos_extensions_ = false;
  bool cockos_view_as_config_ = false;
};

}  // namespace plug

#pragma once

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "ChangeFlags.h"
#include "ChannelConfig.h"
#include "FullState.h"
#include "HostSeam.h"
#include "PlugEditor.h"
#include "PlugParameter.h"
#include "PluginDescription.h"
#include "PluginLock.h"
#include "PresetSlot.h"
#include "SampleRateRange.h"
#include "StateChunk.h"

namespace plug {

constexpr double kInitialSampleRate = 44100.0;
constexpr int kInitialBlockSize = 1024;

// The platform-neutral plug-in core. An effect derives from it and overrides
// the hooks; a host adapter (VST2, VST3, headless) owns one instance, forwards
// the host's calls to the shared entry points below, and implements HostSeam.
// None of the entry points throws.
//
// Threads. Three kinds of caller: the audio thread (the processing entries), the
// interface thread (the editor and the editor-only entries) and any thread (every
// other host call). Two locks:
//  - Lock(), the processing lock: held by the audio thread for a block, by the
//    setup entries (rate, block size, activation, reset) and around every hook
//    that touches the effect's processing state (Reset, OnParameterChanged,
//    OnActivate, ProcessBlock). Other threads take it only while processing is
//    off (not activated), so the audio thread never waits for them.
//  - StateLock(): presets, their names and the saved state. Never taken by the
//    audio thread; held by others for reading or writing state only, never while
//    drawing.
// Parameter values are atomics: any thread reads them without a lock. A change
// from any thread stores the value at once; while processing is on, the effect
// hears of it (OnParameterChanged) on the audio thread at the start of the next
// block, once per parameter however often it changed (the last value wins); while
// processing is off it hears at once, under the processing lock.
class IPlugBase {
 public:
  // `make_editor` builds the editor when a host first asks for one (CreateEditor);
  // without it the effect has none.
  explicit IPlugBase(const PluginDescription& description, EditorMaker make_editor = nullptr);
  virtual ~IPlugBase();
  IPlugBase(const IPlugBase&) = delete;
  IPlugBase& operator=(const IPlugBase&) = delete;

  // ---- Hooks the effect overrides ----
  // Reset, OnParameterChanged, ProcessBlock and OnActivate run under the processing
  // lock: ProcessBlock and (while processing is on) OnParameterChanged on the audio
  // thread, the others on the thread of the setup call. OnPresetsChanged, SaveState
  // and LoadState run under the state lock on a thread other than the audio thread.
  virtual void Reset() {}
  virtual void OnParameterChanged(int /*index*/) {}
  virtual void ProcessBlock(double** inputs, double** outputs, int frames) = 0;
  virtual void OnActivate(bool /*active*/) {}
  virtual void OnPresetsChanged() {}
  // Blocks until work the effect does in the background on its settings (a table
  // rebuild) has caught up, so that an offline render or a host that activates
  // right after a change gets exactly the latest settings. Any thread but the
  // audio thread; never called while processing is on (activation calls it under
  // the processing lock, before the first block).
  virtual void WaitForBackgroundWork() {}
  // Offline processing (a render, not real time) switched on or off: while on, a
  // setting change must take effect fully at the next block, whatever background
  // work would otherwise lag (the effect may then do that work on the audio
  // thread, which an offline render can afford). Under the processing lock: on the
  // thread of SetOfflineProcessing while processing is off, else on the audio
  // thread at the start of the next block, before that block's parameter changes.
  virtual void OnOfflineProcessing(bool /*offline*/) {}
  // The latest value of each of the description's meters, in its order, into
  // `values` (as many as it has). Audio thread, under the processing lock, right
  // after a block; must neither allocate nor wait. The default shows each meter's
  // minimum.
  virtual void ReadMeters(double* values);
  // The other way round, for an instance that shows what another one processes (an
  // LV2 UI's, whose DSP instance the host runs apart): the meters' values as that
  // one's host reports them, in the description's order, `frames` samples after
  // the previous report. Interface thread, under the processing lock; the default
  // ignores them.
  virtual void OnMetersFromHost(const double* /*values*/, int /*frames*/) {}
  // Makes the effect's editor, the first time a host asks for it (interface thread).
  // The default runs the maker the core was made with.
  virtual std::unique_ptr<PlugEditor> CreateEditor() {
    return make_editor_ != nullptr ? make_editor_(*this) : nullptr;
  }
  // The parameters in the description's state layout (SaveParameters /
  // LoadParameters); an effect with more to store wraps them.
  virtual bool SaveState(StateChunk& chunk) { return SaveParameters(chunk); }
  virtual int LoadState(const StateChunk& chunk, int position) {
    return LoadParameters(chunk, position);
  }

  // ---- Services to the effect ----
  const PluginDescription& Description() const { return description_; }
  int ParameterCount() const { return static_cast<int>(parameters_.size()); }
  PlugParameter* ParameterAt(int index);  // null outside 0 .. count - 1
  const PlugParameter* ParameterAt(int index) const;
  double SampleRate() const { return sample_rate_; }
  int BlockSize() const { return block_size_; }
  // The processing lock and the state lock (see the class comment).
  PluginLock& Lock() { return lock_; }
  PluginLock& StateLock() { return state_lock_; }
  // Whether processing is on (between ActivateFromHost(true) and (false)). Any thread.
  bool ProcessingActive() const { return processing_.load(std::memory_order_acquire); }
  // Whether the host said the processing is offline (the last SetOfflineProcessing).
  // Any thread.
  bool OfflineProcessing() const { return offline_requested_.load(std::memory_order_relaxed); }

  // Fills the next free preset slot with `values` (one per parameter, in index
  // order); does nothing when no slot is free. (The description's presets fill
  // the first slots when the core is made.)
  void DefinePreset(const char* name, std::initializer_list<double> values);

  // Editor ownership: the core owns the attached editor and sets every control
  // from its parameter on attach. No editor exists until a host asks for one.
  // Interface thread, while no other thread calls into the plug-in.
  void AttachEditor(std::unique_ptr<PlugEditor> editor);
  // The editor, made by CreateEditor on the first call when the description says
  // the effect has one; null when it has none or it cannot be built. Interface thread.
  PlugEditor* Editor() noexcept;
  // The editor if one has been made; never makes one. Interface thread.
  PlugEditor* ExistingEditor() { return editor_.get(); }
  // Whether the effect offers an editor (its description says so, or one is
  // attached): what hosts are told before any editor is made. Any thread.
  bool HasEditor() const { return editor_ != nullptr || description_.has_editor; }
  void RefreshControls() noexcept;

  // ---- Presets and state (any thread but the audio thread; under the state lock) ----
  int PresetCount() const { return static_cast<int>(presets_.size()); }
  int CurrentPresetIndex() const { return current_preset_.load(); }  // any thread
  const PresetSlot* PresetAt(int index) const;  // null outside the list
  bool SelectPreset(int index) noexcept;
  // Audio thread, under the processing lock (a host's preset parameter arriving
  // with a block): selects at once when the state lock is free, else the request
  // waits for the next block start (answers false then). Never waits on a lock
  // and allocates nothing: the slot's values go into the parameters as
  // LoadParameters reads them (an effect whose LoadState keeps more than the
  // parameters would need its own hook here) and reach the effect with the
  // block. Only an empty slot, which becomes a user preset, allocates.
  bool SelectPresetFromAudioThread(int index) noexcept;
  // Stores the live values into the current slot and, with a non-empty name,
  // renames it (at most kMaxPresetNameLength characters).
  void ModifyCurrentPreset(const char* name = nullptr) noexcept;
  // A user's rename: ModifyCurrentPreset with `name`, then the presets-changed
  // hook; a null name does nothing.
  void RenameCurrentPreset(const char* name) noexcept;
  void FillEmptyPresets() noexcept;

  // The full state of an instance, as a session holds it. `state` is emptied
  // first; false on failure. With StateLayout::kParameterBlock: the header of
  // FullState.h, then SaveState. With kParameterCodec: SaveState's pairs and the
  // bypass switch's, in one ParameterCodec state.
  bool SaveFullState(StateChunk& state) noexcept;
  // What a restored state does to the current preset slot: VST2's programs keep
  // their edits (the state is stored into the slot); a format whose presets are
  // a list the host chooses from (VST3's) keeps its factory presets as they are.
  enum class CurrentSlot { kTakesTheState, kKeepsItsValues };
  // Restores what SaveFullState wrote, then (by `slot`) stores the live values
  // into the current slot. Parameter block: also a bare block without the header, through
  // LoadState (same clamping and short-data rules). Codec: through LoadState, and
  // the bypass switch (off when the state has none); a state that is not whole, or
  // of a newer major version, changes nothing. In either layout a stored value
  // that is not a finite number changes nothing (false), so that the host keeps
  // the values it stored itself. True when the data was read
  // completely; the controls are then refreshed. While processing is on the
  // values reach the effect at the next block.
  bool LoadFullState(const StateChunk& state,
                     CurrentSlot slot = CurrentSlot::kTakesTheState) noexcept;

  // The parameters alone in the description's layout: appended to `chunk`.
  bool SaveParameters(StateChunk& chunk) noexcept;
  // Answers the position after what was read, or -1 (see the layouts' readers).
  int LoadParameters(const StateChunk& chunk, int position) noexcept;

  // The parameter block layout: one double per parameter in index order.
  bool SerializeParams(StateChunk& chunk) noexcept;
  // Stored values are clamped into their ranges. The first parameter without
  // its 8 bytes becomes 0.0 clamped into its range and reading stops (answers
  // -1); every parameter is notified either way. A block holding a value that is
  // not a finite number (NaN, an infinity) is damaged: it changes nothing, no
  // parameter is notified, and the answer is -1.
  int UnserializeParams(const StateChunk& chunk, int position) noexcept;
  // The codec layout (ParameterCodec.h): every parameter's pair in index order.
  bool SerializeParamsCodec(StateChunk& chunk) noexcept;
  // Reads a codec state at `position`: known IDs take their values (clamped into
  // range; no pair at all gives the default), unknown IDs are skipped; every
  // parameter is notified. A state that is not whole, has a newer major version
  // or holds a value that is not a finite number (in any pair) changes nothing
  // and answers -1; otherwise the position after it.
  int UnserializeParamsCodec(const StateChunk& chunk, int position) noexcept;
  // Appends every slot in order: int32 name length, the name's bytes, one byte
  // 1 or 0 for initialised and, when initialised, the slot's parameter block.
  bool SerializePresets(StateChunk& chunk) noexcept;
  // Reads slots until the data ends. A slot where the data ends inside its name
  // length or name gets an empty name (earlier slots keep the names read for
  // them) and keeps its flag and values; a negative name length stops reading
  // with the slot untouched. Names stop at a stored NUL and at 255 characters.
  // Records holding a value that is not a finite number, in any slot, change
  // nothing (answers -1).
  int UnserializePresets(const StateChunk& chunk, int position) noexcept;

  // ---- Channels (the configuration is constant; the connections are set by the
  // setup calls or by the audio thread for its block, under the processing lock) ----
  const ChannelConfig& Channels() const { return channels_; }
  bool LegalIO(int inputs, int outputs) const { return channels_.LegalIO(inputs, outputs); }
  int InputChannelCount() const { return channels_.MaxInputs(); }
  int OutputChannelCount() const { return channels_.MaxOutputs(); }
  void SetInputConnected(int channel, bool connected);
  void SetOutputConnected(int channel, bool connected);
  // Inline: the processing entries ask for every channel of every block.
  bool IsInputConnected(int channel) const {
    return static_cast<unsigned>(channel) < input_connected_.size() &&
           input_connected_[static_cast<size_t>(channel)] != 0;
  }
  bool IsOutputConnected(int channel) const {
    return static_cast<unsigned>(channel) < output_connected_.size() &&
           output_connected_[static_cast<size_t>(channel)] != 0;
  }

  // ---- Entry points shared by the adapters ----
  // Set once, before the host calls in.
  void SetHost(HostSeam* host) { host_ = host; }
  HostSeam* Host() const { return host_; }
  // Setup entries (any thread but the audio thread, while the host does not
  // process; each takes the processing lock):
  // Stores the rate; the adapter calls Reset (ResetFromHost) as its interface
  // prescribes. A rate outside AcceptedSampleRate (SampleRateRange.h) is
  // ignored: the graph runs at the rate truncated to a positive int32.
  void SetSampleRate(double rate);
  // Sizes the scratch arrays (not on the audio thread); values below 1 are ignored.
  void SetBlockSize(int frames) noexcept;
  // Notifies every parameter in index order (when a host opens the instance).
  void NotifyAllParameters() noexcept;
  // Runs the Reset hook under the lock (after a rate or block-size change, processing
  // off, processing setup); whatever it throws stays here.
  void ResetFromHost() noexcept;
  // Runs the activation hook under the lock, then Reset when deactivated
  // (`reset_when_off`). Processing counts as on from here until deactivation.
  // Activating first waits for the effect's background work (WaitForBackgroundWork),
  // so that the first block already runs with everything built for the settings it
  // starts with: two renders after an activation give the same samples. Main
  // thread in every format.
  void ActivateFromHost(bool active, bool reset_when_off = true) noexcept;
  // The host's word on whether processing is offline (VST3 process mode, VST2
  // process level, CLAP render mode, LV2 free-wheeling, the command-line tool).
  // Any thread, the audio thread included (it only stores a flag then); the effect
  // hears of a change through OnOfflineProcessing: at once while processing is off,
  // else at the start of the next block.
  void SetOfflineProcessing(bool offline) noexcept;

  // Parameter entries, from any thread unless said otherwise; none takes a lock
  // while processing is on (see the class comment for when the effect hears).
  // Host automation: clamps into [0, 1], ignores a value that is not a number,
  // moves the editor's controls, stores the value and runs OnParameterChanged.
  void SetParameterFromHost(int index, double normalized) noexcept;
  // The same by plain value (in the parameter's own unit), clamped into its range;
  // false for an index out of range or a value that is not a number.
  bool SetParameterPlain(int index, double plain) noexcept;
  // Normalised current value; 0 outside the range.
  double GetParameterNormalized(int index) noexcept;
  // Text to parameter (a host's text entry, the editor's value entry): false when
  // the index or the text is not accepted (or, while processing is off, the effect
  // refuses the value), and then nothing changes.
  bool SetParameterFromText(int index, const char* text) noexcept;
  // Interface thread: a change made in the editor: stores, reports
  // begin/perform/end to the host, runs OnParameterChanged.
  void SetParameterFromEditor(int index, double normalized) noexcept;
  // Interface thread: a gesture (knob drag): begin reports begin-edit, end reports
  // end-edit. While a gesture is open for an index, SetParameterFromEditor reports
  // only perform-edit, so a host sees one begin/end pair per drag.
  void BeginEditFromEditor(int index) noexcept;
  void EndEditFromEditor(int index) noexcept;

  // Texts hosts show, read without a lock; empty outside the range.
  std::string ParameterName(int index);
  std::string ParameterLabel(int index);                   // LabelForHost
  std::string ParameterDisplay(int index);                 // of the current value
  std::string ParameterDisplayNormalized(int index, double normalized);

  // Meters (audio thread, after a processing entry): the effect's ReadMeters into
  // `values`, `count` of them, which must be the description's meter count (false
  // otherwise, and nothing is written). Takes the processing lock, which the audio
  // thread finds free.
  bool ReadMetersFromHost(double* values, int count) noexcept;
  // Interface thread: OnMetersFromHost with `count` values (the description's meter
  // count, false otherwise). Takes the processing lock: for an instance that does
  // not process.
  bool MetersFromHost(const double* values, int count, int frames) noexcept;

  // Bypass (any thread): while on, the processing entries pass each input channel
  // to the output channel of the same number (added on when accumulating) and
  // silence the other outputs; the effect does not run, and its state waits.
  void SetBypassed(bool bypassed) { bypassed_.store(bypassed, std::memory_order_relaxed); }
  bool Bypassed() const { return bypassed_.load(std::memory_order_relaxed); }

  // Processing (audio thread, under the processing lock): first the parameter
  // changes made since the last block reach the effect. The double entry passes host arrays through; the float entry
  // converts through the scratch arrays, overwriting or adding onto the
  // outputs. Blocks longer than the scratch are processed in pieces.
  // Null channel arrays count as unconnected and read (or write) scratch.
  void ProcessDouble(double** inputs, double** outputs, int frames) noexcept;
  void ProcessFloat(float** inputs, float** outputs, int frames, bool accumulate) noexcept;

 private:
  // Builds the scratch for `frames` aside and swaps it in (under `lock` when given).
  void BuildScratch(int frames, PluginLock* lock);
  // Audio thread, state lock held: a slot's values (the description's layout)
  // into the parameters, each marked for the effect; allocates nothing. False
  // for values that are not a codec state of this reader.
  bool ApplyPresetValues(const StateChunk& values);
  // Defines the parameters and the first preset slots from the description.
  void DefineFromDescription();
  // Notifies every parameter that `assign` may have changed: at the next block
  // while processing is on, else now against the values before (`previous`).
  void NotifyRestored(const std::vector<double>& previous);
  std::vector<double> CurrentValues() const;
  // Whether every value the slot records from `position` hold, as
  // UnserializePresets would read them, is a finite number. Under the state lock.
  bool PresetValuesFinite(const StateChunk& chunk, int position) const;
  // Runs OnParameterChanged; when it throws, the parameter goes back to `previous`
  // and the effect is notified of that instead (answers false).
  bool NotifyChanged(int index, double previous) noexcept;
  // Stores a new value by `store`, moves the editor's controls to `shown`, and lets
  // the effect hear of it: at once under the processing lock while processing is
  // off (answers NotifyChanged), else at the next block (answers true).
  template <typename Store>
  bool ChangeParameter(int index, double shown, Store store);
  void MarkPending(int index) { pending_.Raise(index); }
  // Processing lock held: the offline mode, if it changed, then OnParameterChanged
  // for every parameter marked since.
  void ApplyPendingChanges() noexcept;
  // Processing lock held: OnOfflineProcessing when the host's word changed.
  void ApplyOfflineProcessing() noexcept;
  // Whether a preset or a parameter change waits for the next block: on most
  // blocks none does, and the audio thread then skips ApplyPendingChanges.
  bool ChangesWaiting() const {
    return requested_preset_.load(std::memory_order_relaxed) >= 0 || pending_.AnyRaised() ||
           offline_requested_.load(std::memory_order_relaxed) != offline_applied_;
  }
  // The editor as other threads see it (null until one is made).
  PlugEditor* LiveEditor() const { return live_editor_.load(std::memory_order_acquire); }
  void ProcessPiece(double** inputs, double** outputs, int offset, int frames);
  template <typename Sample>
  void PassThrough(Sample** inputs, Sample** outputs, int frames, bool accumulate);

  const PluginDescription description_;
  const EditorMaker make_editor_;
  ChannelConfig channels_;
  PluginLock lock_;
  PluginLock state_lock_;
  std::atomic<bool> processing_{false};
  std::atomic<bool> bypassed_{false};
  std::atomic<int> requested_preset_{-1};  // for the next block start; -1: none
  std::atomic<bool> offline_requested_{false};  // the host's latest word
  bool offline_applied_ = false;  // what the effect last heard (processing lock)
  std::vector<PlugParameter> parameters_;
  // Parameters changed while processing is on, taken by the audio thread.
  ChangeFlags pending_;
  std::vector<PresetSlot> presets_;
  std::atomic<int> current_preset_{0};  // written under the state lock, read by any thread
  double sample_rate_ = kInitialSampleRate;
  int block_size_ = kInitialBlockSize;
  std::unique_ptr<PlugEditor> editor_;
  std::atomic<PlugEditor*> live_editor_{nullptr};
  bool editor_failed_ = false;  // CreateEditor made none: not tried again
  HostSeam* host_ = nullptr;

  // Scratch for conversions and unconnected channels.
  int scratch_frames_ = 0;
  std::vector<std::vector<double>> input_scratch_;
  std::vector<std::vector<double>> output_scratch_;
  std::vector<double> silent_input_;
  std::vector<double> discarded_output_;
  std::vector<double*> input_pointers_;
  std::vector<double*> output_pointers_;
  std::vector<unsigned char> input_connected_;  // 1 connected, 0 not
  std::vector<unsigned char> output_connected_;
  std::vector<bool> editor_gesture_open_;  // interface thread only
};

// Blocks longer than this are processed in pieces even when the host announced a
// larger block size, which bounds the scratch memory a host can make us allocate.
constexpr int kMaxScratchFrames = 32768;

// What a module holds: ModuleContents.h.

}  // namespace plug

#include "ModuleContents.h"

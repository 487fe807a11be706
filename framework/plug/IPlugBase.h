#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "ChannelConfig.h"
#include "HostSeam.h"
#include "PlugEditor.h"
#include "PlugParameter.h"
#include "PluginDescription.h"
#include "PluginLock.h"
#include "PresetSlot.h"
#include "StateChunk.h"

namespace plug {

constexpr int32_t kChunkMagic = 0x70666674;          // 'pfft'
constexpr int32_t kChunkFormatVersion = 0x00010000;  // of the framework, not the effect
constexpr double kInitialSampleRate = 44100.0;
constexpr int kInitialBlockSize = 1024;

// The platform-neutral plug-in core. An effect derives from it and overrides
// the hooks; a host adapter (VST2, VST3, headless) owns one instance, forwards
// the host's calls to the shared entry points below, and implements HostSeam.
// None of the entry points throws.
class IPlugBase {
 public:
  explicit IPlugBase(const PluginDescription& description);
  virtual ~IPlugBase();
  IPlugBase(const IPlugBase&) = delete;
  IPlugBase& operator=(const IPlugBase&) = delete;

  // ---- Hooks the effect overrides ----
  virtual void Reset() {}
  virtual void OnParameterChanged(int /*index*/) {}
  virtual void ProcessBlock(double** inputs, double** outputs, int frames) = 0;
  virtual void OnActivate(bool /*active*/) {}
  virtual void OnPresetsChanged() {}
  virtual bool SaveState(StateChunk& chunk) { return SerializeParams(chunk); }
  virtual int LoadState(const StateChunk& chunk, int position) {
    return UnserializeParams(chunk, position);
  }

  // ---- Services to the effect ----
  const PluginDescription& Description() const { return description_; }
  int ParameterCount() const { return static_cast<int>(parameters_.size()); }
  PlugParameter* ParameterAt(int index);  // null outside 0 .. count - 1
  const PlugParameter* ParameterAt(int index) const;
  double SampleRate() const { return sample_rate_; }
  int BlockSize() const { return block_size_; }
  PluginLock& Lock() { return lock_; }

  // Fills the next free preset slot with `values` (one per parameter, in index
  // order); does nothing when no slot is free.
  void DefinePreset(const char* name, std::initializer_list<double> values);

  // Editor ownership: the core owns the attached editor and sets every control
  // from its parameter on attach.
  void AttachEditor(std::unique_ptr<PlugEditor> editor);
  PlugEditor* Editor() { return editor_.get(); }
  bool HasEditor() const { return editor_ != nullptr; }
  void RefreshControls() noexcept;

  // ---- Presets and state ----
  int PresetCount() const { return static_cast<int>(presets_.size()); }
  int CurrentPresetIndex() const { return current_preset_; }
  const PresetSlot* PresetAt(int index) const;  // null outside the list
  bool SelectPreset(int index) noexcept;
  void ModifyCurrentPreset(const char* name = nullptr) noexcept;
  void FillEmptyPresets() noexcept;

  bool SerializeParams(StateChunk& chunk) noexcept;
  // Stored values are clamped into their ranges; a stored NaN leaves the
  // parameter as it was. The first parameter without its 8 bytes becomes 0.0
  // clamped into its range and reading stops (answers -1); every parameter is
  // notified either way.
  int UnserializeParams(const StateChunk& chunk, int position) noexcept;
  static void WriteChunkHeader(StateChunk& chunk) noexcept;
  // Answers the format version and advances `position` past the header, or 0
  // (position -1 when the magic is there but the version is cut off).
  static int32_t ReadChunkHeader(const StateChunk& chunk, int& position);
  bool SerializePresets(StateChunk& chunk) noexcept;
  // Reads slots until the data ends. A slot where the data ends inside its name
  // length or name gets an empty name (earlier slots keep the names read for
  // them) and keeps its flag and values; a negative name length stops reading
  // with the slot untouched. Names stop at a stored NUL and at 255 characters.
  int UnserializePresets(const StateChunk& chunk, int position) noexcept;

  // ---- Channels ----
  const ChannelConfig& Channels() const { return channels_; }
  bool LegalIO(int inputs, int outputs) const { return channels_.LegalIO(inputs, outputs); }
  int InputChannelCount() const { return channels_.MaxInputs(); }
  int OutputChannelCount() const { return channels_.MaxOutputs(); }
  void SetInputConnected(int channel, bool connected);
  void SetOutputConnected(int channel, bool connected);
  bool IsInputConnected(int channel) const;
  bool IsOutputConnected(int channel) const;

  // ---- Entry points shared by the adapters (each takes the lock) ----
  void SetHost(HostSeam* host) { host_ = host; }
  HostSeam* Host() const { return host_; }
  // Stores the rate; the adapter calls Reset (ResetFromHost) as its interface
  // prescribes. A rate that is not a number or lies outside [1, INT32_MAX] is
  // ignored: the graph runs at the rate truncated to a positive int32.
  void SetSampleRate(double rate);
  // Sizes the scratch arrays (not on the audio thread); values below 1 are ignored.
  void SetBlockSize(int frames) noexcept;
  // Notifies every parameter in index order (VST2 open, headless open).
  void NotifyAllParameters() noexcept;
  // Runs the Reset hook under the lock (after a rate or block-size change, processing
  // off, processing setup); whatever it throws stays here.
  void ResetFromHost() noexcept;
  // Runs the activation hook under the lock, then Reset when deactivated (`reset_when_off`).
  void ActivateFromHost(bool active, bool reset_when_off = true) noexcept;

  // Host automation: clamps into [0, 1], ignores a value that is not a number,
  // moves the editor's controls, stores the value and runs OnParameterChanged.
  void SetParameterFromHost(int index, double normalized) noexcept;
  // Stores the value only (VST3 controller's set-normalised).
  bool SetParameterValueOnly(int index, double normalized) noexcept;
  // Normalised current value; 0 outside the range.
  double GetParameterNormalized(int index) noexcept;
  // Text to parameter (VST2 opcode 27, the editor's value entry): false when
  // the index or the text is not accepted (or the effect refuses the value), and
  // then nothing changes.
  bool SetParameterFromText(int index, const char* text) noexcept;
  // A change made in the editor: stores, reports begin/perform/end to the host,
  // runs OnParameterChanged.
  void SetParameterFromEditor(int index, double normalized) noexcept;
  // A gesture (knob drag): begin reports begin-edit, end reports end-edit. While a
  // gesture is open for an index, SetParameterFromEditor reports only perform-edit,
  // so a host sees one begin/end pair per drag.
  void BeginEditFromEditor(int index) noexcept;
  void EndEditFromEditor(int index) noexcept;

  // Texts hosts show, read under the lock; empty outside the range.
  std::string ParameterName(int index);
  std::string ParameterLabel(int index);                   // LabelForHost
  std::string ParameterDisplay(int index);                 // of the current value
  std::string ParameterDisplayNormalized(int index, double normalized);

  // ---- Preset and chunk operations as hosts trigger them ----
  // Program change: stores the live values into the current slot first (unless the
  // effect saves state as chunks), then selects `index`.
  bool ChangePresetFromHost(int index) noexcept;
  // Program rename: stores the live values into the current slot and, with a
  // non-empty name, renames it; then the presets-changed hook.
  void RenameCurrentPresetFromHost(const char* name) noexcept;
  // Program chunk: header and SaveState. Bank chunk: header, the live values into the
  // current slot, every slot. `chunk` is emptied first; false on failure.
  bool GetProgramChunk(StateChunk& chunk) noexcept;
  bool GetBankChunk(StateChunk& chunk) noexcept;
  // Restores a program or bank chunk of `size` bytes copied into `chunk` (the
  // plug-in's buffer of that kind). A bank with the header goes to UnserializePresets;
  // anything else to LoadState and then into the current slot. True when the data
  // was read completely (the controls are then refreshed).
  bool SetChunkFromHost(const void* data, int size, bool bank, StateChunk& chunk) noexcept;

  // Processing. The double entry passes host arrays through; the float entry
  // converts through the scratch arrays, overwriting or adding onto the
  // outputs. Blocks longer than the scratch are processed in pieces.
  // Null channel arrays count as unconnected and read (or write) scratch.
  void ProcessDouble(double** inputs, double** outputs, int frames) noexcept;
  void ProcessFloat(float** inputs, float** outputs, int frames, bool accumulate) noexcept;

 private:
  void BuildScratch(int frames);
  // Runs OnParameterChanged; when it throws, the parameter goes back to `previous`
  // and the effect is notified of that instead (answers false).
  bool NotifyChanged(int index, double previous) noexcept;
  void ProcessPiece(double** inputs, double** outputs, int offset, int frames);

  const PluginDescription description_;
  ChannelConfig channels_;
  PluginLock lock_;
  std::vector<PlugParameter> parameters_;
  std::vector<PresetSlot> presets_;
  int current_preset_ = 0;
  double sample_rate_ = kInitialSampleRate;
  int block_size_ = kInitialBlockSize;
  std::unique_ptr<PlugEditor> editor_;
  HostSeam* host_ = nullptr;

  // Scratch for conversions and unconnected channels.
  int scratch_frames_ = 0;
  std::vector<std::vector<double>> input_scratch_;
  std::vector<std::vector<double>> output_scratch_;
  std::vector<double> silent_input_;
  std::vector<double> discarded_output_;
  std::vector<double*> input_pointers_;
  std::vector<double*> output_pointers_;
  std::vector<bool> input_connected_;
  std::vector<bool> output_connected_;
  std::vector<bool> editor_gesture_open_;
};

// Blocks longer than this are processed in pieces even when the host announced a
// larger block size, which bounds the scratch memory a host can make us allocate.
constexpr int kMaxScratchFrames = 32768;

// Defined by the effect: the one object each module instantiates.
std::unique_ptr<IPlugBase> CreatePlug();

}  // namespace plug

#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "framework/plug/HostSeam.h"
#include "framework/plug/PluginDescription.h"
#include "framework/plug/PluginLock.h"
#include "framework/plug/StateChunk.h"

namespace plug {

class IPlugBase;
class PlugEditor;

// Everything the CLAP module asks of the framework core, in one place: the
// plug-in's description, its parameters in plain units, its stored state,
// configuration and processing over its channels, and the editor. The rest of
// the module speaks only to this. Nothing here throws but the constructor.
class ClapCore {
 public:
  // Builds the plug-in `description` describes (one of the module's); throws
  // when it cannot be built. `seam` receives the editor's edits (begin, value,
  // end) on the main thread.
  ClapCore(const PluginDescription& description, HostSeam& seam);
  ~ClapCore();
  ClapCore(const ClapCore&) = delete;
  ClapCore& operator=(const ClapCore&) = delete;

  // Constant: any thread.
  const PluginDescription& Description() const { return description_; }
  // Over all buses, in the description's order: what Process takes.
  int InputChannels() const { return ChannelCount(description_.inputs); }
  int OutputChannels() const { return ChannelCount(description_.outputs); }

  struct ParameterFacts {
    std::uint32_t id;
    std::string name;
    double minimum;
    double maximum;
    double default_value;
    bool stepped;  // a choice: whole values only, each with its text
  };

  // ---- Parameters (any thread; values are read and stored without a lock) ----
  int ParameterCount() const;
  // The index of the effect parameter with stable id `id`, or -1.
  int IndexOfId(std::uint32_t id) const;
  bool Describe(int index, ParameterFacts* facts) const;
  // The current plain value; 0 outside the range of indexes.
  double PlainValue(int index) const;
  // Host automation in plain units: clamped into the range and, for a stepped
  // parameter, rounded to a whole value (a value that is not a number is
  // ignored); the editor's controls follow. While processing is on the effect
  // hears of it at the start of the next Process call, else at once.
  void SetPlain(int index, double plain);
  // Bypass: Process passes each input channel to the output channel of the same
  // number and silences the others.
  void SetBypassed(bool bypassed);
  bool Bypassed() const;
  // The display text of a plain value (clamped and rounded as SetPlain does),
  // with its unit; a stepped parameter's is its choice text.
  std::string Text(int index, double plain) const;
  // Reads a text such as Text writes (a number, optionally followed by a unit,
  // or a choice text); the value is clamped into the range. False when the text
  // holds no number or names no choice.
  bool Parse(int index, const char* text, double* plain) const;

  // ---- Stored state (main thread, under the state lock) ----
  // StateLayout::kParameterBlock: one little-endian double per parameter.
  int BlockBytes() const { return 8 * description_.parameters.size(); }
  bool SaveBlock(StateChunk& block) const;
  // Loads a block of BlockBytes() whose every value is a finite number (values
  // outside a range are clamped into it) and refreshes the editor; false,
  // changing nothing, otherwise.
  bool LoadBlock(const StateChunk& block);
  // StateLayout::kParameterCodec: the parameters and the bypass switch in one
  // codec state (IPlugBase::SaveFullState). Loading refuses, changing nothing,
  // a state that is not whole, of a newer major version or holding a value that
  // is not a finite number. (Stepped parameters take whole values, as SetPlain
  // gives them, after either load.)
  bool SaveCodecState(StateChunk& state) const;
  bool LoadCodecState(const StateChunk& state);

  // ---- Factory presets (main thread) ----
  // Every parameter takes the value the description's preset `index` names for
  // it, or its default, as SetPlain takes it (so while processing is on the
  // effect hears of them at the next block, and never waits for this); the bypass
  // switch stays as the host set it. False for an index outside the list.
  bool LoadFactoryPreset(int index);

  // ---- Configuration and processing ----
  // Main thread, inactive: the rate and largest block, then the reset.
  bool Configure(double sample_rate, std::uint32_t max_frames);
  // Main thread: processing counts as on from SetActive(true) to SetActive(false).
  void SetActive(bool active);
  // Any thread: the host's word on offline processing (IPlugBase::SetOfflineProcessing).
  void SetOfflineProcessing(bool offline);
  void Reset();                 // audio thread
  // Audio thread: InputChannels() inputs and OutputChannels() outputs. Null
  // channel pointers read silence or are not written.
  void Process(float** inputs, float** outputs, int frames);
  void Process(double** inputs, double** outputs, int frames);

  // ---- Editor (main thread; drawn under no lock) ----
  PlugEditor* Editor();          // made on the first call; null when there is none
  PlugEditor* ExistingEditor();  // never makes one (idle and close paths)
  bool HasEditor() const;        // whether the plug-in offers one
  // The processing lock: the audio thread holds it for a block.
  PluginLock& Lock();

 private:
  bool Stepped(int index) const;
  void RoundSteppedValues();

  const PluginDescription& description_;
  std::unique_ptr<IPlugBase> plug_;
};

}  // namespace plug

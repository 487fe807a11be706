#pragma once

// One plug-in instance as a host drives it, behind the same calls for every
// module format and every plug-in of the module, so that every torture and
// audit case runs through each format's test host alike. Each format implements
// HostedEffect in its own folder (tests/hosts/<format>/<Format>HostedEffect.h)
// and says which plug-ins it offers in tests/hosts/HostFormats.cpp; the cases
// run over every (format, plug-in) pair there. The plug-in's shape (channels,
// parameters, presets) comes from its description, never from the case.

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/plug/PluginDescription.h"

namespace torture {

// The module formats, in the order the cases run them.
enum class Interface { kVst2, kVst3, kLv2, kClap };

// How a block's samples travel: 64-bit, 32-bit replacing, 32-bit accumulating (VST2 only).
enum class SampleFormat { kDouble, kFloat, kFloatAccumulating };

class HostedEffect {
 public:
  explicit HostedEffect(const plug::PluginDescription& plugin) : plugin_(plugin) {}
  virtual ~HostedEffect() = default;

  const plug::PluginDescription& Plugin() const { return plugin_; }
  int Inputs() const { return plug::ChannelCount(plugin_.inputs); }
  int Outputs() const { return plug::ChannelCount(plugin_.outputs); }
  int ParameterCount() const { return plugin_.parameters.size(); }
  int PresetCount() const { return plugin_.presets.size(); }
  // The index of the parameter with stable ID `id`, or -1.
  int IndexOfId(std::uint32_t id) const { return plug::ParameterIndexOfId(plugin_, id); }

  // A new rate and largest block, with the reset hosts make between rate changes.
  // `doubles` tells a VST3 module the sample size that follows.
  virtual void Setup(double rate, int max_block, bool doubles) = 0;
  // An automation event for the next block (VST3, CLAP) or now, between blocks (VST2, LV2).
  virtual void Automate(int index, double normalized) = 0;
  // A preset switch by the host's own means (program change / the Preset parameter).
  virtual void SelectPreset(int preset) = 0;
  // Offline (a render faster than real time) or real-time processing from the next
  // Setup or block on, said by the format's own means: the VST3 process mode, the
  // VST2 process level the host answers, the CLAP render extension, the LV2
  // free-wheeling port. False when the module did not take it.
  virtual bool SetOffline(bool offline) = 0;
  // One array per channel, Inputs() and Outputs() of them; an array may be
  // shared by an input and an output (in place).
  virtual void ProcessDouble(double* const* inputs, double* const* outputs, int frames) = 0;
  virtual void ProcessFloat(float* const* inputs, float* const* outputs, int frames,
                            bool accumulate) = 0;
  // The normalised value the host reads back.
  virtual double Normalized(int index) = 0;
  virtual std::vector<uint8_t> SaveState() = 0;
  virtual bool RestoreState(const std::vector<uint8_t>& state) = 0;
  virtual int CurrentPreset() = 0;
  virtual bool SupportsAccumulating() const = 0;
  // Switches the format's own bypass for the next block; false for a format whose
  // hosts have none to switch (VST2, LV2 here).
  virtual bool SetBypassed(bool /*bypassed*/) { return false; }
  // The plug-in's editor as the format's hosts embed it, in the X11 window (or
  // HWND) `parent`; false when the plug-in has none, or the format shows it from
  // an instance of its own (LV2's UI, which only hears the DSP instance's ports).
  virtual bool OpenEditor(std::uintptr_t /*parent*/) { return false; }
  // What the host's user-interface loop does while the editor is open: its idle
  // call, timers and window events (interface thread).
  virtual void IdleEditor() {}
  virtual void CloseEditor() {}
  // False for a format whose samples are 32-bit only (LV2): its 64-bit blocks
  // pass through floats and are checked with the 32-bit tolerance.
  virtual bool CarriesDoubles() const { return true; }
  // How SaveState() holds the parameters' plain values: after StateHeaderBytes()
  // bytes, either one double per parameter in index order (the parameter block)
  // or one codec state (framework/plug/ParameterCodec.h).
  virtual size_t StateHeaderBytes() const = 0;
  virtual bool StateIsCodec() const {
    return plugin_.state_layout == plug::StateLayout::kParameterCodec;
  }

 private:
  const plug::PluginDescription& plugin_;
};

// `state` (from SaveState) with parameter `index` at the plain `value`, as
// another build or a host's own editing would have written it.
std::vector<uint8_t> WithPlainValue(const HostedEffect& effect, std::vector<uint8_t> state,
                                    int index, double value);

// Whether the plug-in splits each input into parts that add up to it: output
// channel k belongs to input k mod Inputs() (the mono splitter's two outputs,
// the stereo splitter's transient and sustained pairs). Otherwise each output is
// its input shaped (the shapers).
bool SplitsIntoParts(const plug::PluginDescription& plugin);

// One plug-in of one format's module.
struct HostedPlugin {
  Interface format;
  const plug::PluginDescription* plugin;
};

// The formats every torture and audit case runs over (tests/hosts/HostFormats.cpp).
const std::vector<Interface>& AllInterfaces();
// Every plug-in of every format's module, format by format.
const std::vector<HostedPlugin>& AllHostedPlugins();
// The first plug-in (the mono splitter) of every format.
const std::vector<HostedPlugin>& FirstPlugins();
// "Vst2", "Vst3", "Lv2", "Clap": the name in the cases' names.
const char* InterfaceName(Interface i);
// "Vst2_Brindle", "Clap_BrindleShaperStereo": a case name's part.
std::string HostedName(const HostedPlugin& hosted);
// "BrindleShaperStereo": the plug-in's name as a case name's part.
inline std::string PluginCaseName(const plug::PluginDescription& plugin) {
  std::string name;
  for (const char* c = plugin.effect_name; *c != '\0'; ++c) {
    if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
  }
  return name;
}
// A new instance through the format's test host (its module is loaded once per process).
std::unique_ptr<HostedEffect> MakeEffect(const HostedPlugin& hosted);
// The format's first plug-in.
std::unique_ptr<HostedEffect> MakeEffect(Interface i);

}  // namespace torture

#pragma once

// One Brindle instance as a host drives it, behind the same calls for every
// module format, so that every torture and audit case runs through each
// format's test host alike. Each format implements HostedEffect in its own
// folder (tests/hosts/<format>/<Format>HostedEffect.h) and joins the list of
// formats in tests/hosts/HostFormats.cpp; the cases run over that list.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace torture {

// The module formats, in the order the cases run them.
enum class Interface { kVst2, kVst3, kLv2, kClap };

// How a block's samples travel: 64-bit, 32-bit replacing, 32-bit accumulating (VST2 only).
enum class SampleFormat { kDouble, kFloat, kFloatAccumulating };

constexpr int kParameterCount = 8;
constexpr int kPresetCount = 2;

class HostedEffect {
 public:
  virtual ~HostedEffect() = default;
  // A new rate and largest block, with the reset hosts make between rate changes.
  // `doubles` tells a VST3 module the sample size that follows.
  virtual void Setup(double rate, int max_block, bool doubles) = 0;
  // An automation event for the next block (VST3) or now, between blocks (VST2).
  virtual void Automate(int index, double normalized) = 0;
  // A preset switch by the host's own means (program change / the Preset parameter).
  virtual void SelectPreset(int preset) = 0;
  virtual void ProcessDouble(double* input, double* out0, double* out1, int frames) = 0;
  virtual void ProcessFloat(float* input, float* out0, float* out1, int frames,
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
  // False for a format whose samples are 32-bit only (LV2): its 64-bit blocks
  // pass through floats and are checked with the 32-bit tolerance.
  virtual bool CarriesDoubles() const { return true; }
  // Bytes in front of the parameters' plain values (8 bytes each, in
  // parameter order) in SaveState().
  virtual size_t StateHeaderBytes() const = 0;
};

// The formats every torture and audit case runs over (tests/hosts/HostFormats.cpp).
const std::vector<Interface>& AllInterfaces();
// "Vst2", "Vst3", "Clap": the name in the cases' names.
const char* InterfaceName(Interface i);
// A new instance through the format's test host (its module is loaded once per process).
std::unique_ptr<HostedEffect> MakeEffect(Interface i);

}  // namespace torture

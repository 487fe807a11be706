#pragma once

#include <cstdint>
#include <vector>

#include "host/vst3/Vst3Abi.h"
#include "tests/hosts/vst3/Vst3TestHostObjects.h"

namespace vst3test {

// The class ID bytes the module must publish on this platform: the words
// F2AEE70D 00DE4F4E 'Dnsh' 'yvp0', each most significant byte first; on Windows
// in COM order (the first word, then the two halves of the second, least
// significant byte first).
#if BRINDLE_VST3_COM_LAYOUT
inline constexpr uint8_t kExpectedClassId[16] = {0x0D, 0xE7, 0xAE, 0xF2, 0xDE, 0x00, 0x4E, 0x4F,
                                                 0x44, 0x6E, 0x73, 0x68, 0x79, 0x76, 0x70, 0x30};
#else
inline constexpr uint8_t kExpectedClassId[16] = {0xF2, 0xAE, 0xE7, 0x0D, 0x00, 0xDE, 0x4F, 0x4E,
                                                 0x44, 0x6E, 0x73, 0x68, 0x79, 0x76, 0x70, 0x30};
#endif
inline constexpr vst3::ParamID kPresetId = 0x70727374;
inline constexpr vst3::ParamID kBypassId = 0x62706173;
inline constexpr int kEffectParameters = 8;

// The buses and process data a host passes for one block over any buses:
// `inputs` and `outputs` hold every channel of their direction, bus after bus
// (`*_channels` the channel count of each bus). `data` points at the buses, so
// the block stays where it is made; tests change the buses for odd variants.
template <typename Sample>
struct BusBlock {
  BusBlock(const std::vector<int32_t>& input_channels, Sample** inputs,
           const std::vector<int32_t>& output_channels, Sample** outputs, int32_t frames);
  BusBlock(const BusBlock&) = delete;
  BusBlock& operator=(const BusBlock&) = delete;

  std::vector<vst3::AudioBusBuffers> in;
  std::vector<vst3::AudioBusBuffers> out;
  vst3::ProcessData data{};
};

// Every channel of one direction, bus after bus, left before right.
template <typename Sample>
using Channels = std::vector<std::vector<Sample>>;

// The buses and process data a host passes for one block: one mono input bus
// and one stereo output bus over channel arrays the caller owns. `data` points
// at the buses, so the block stays where it is made; copies of `data` and of the
// buses make the odd variants.
struct MonoToStereoBlock {
  MonoToStereoBlock(float** inputs, float** outputs, int32_t frames);
  MonoToStereoBlock(double** inputs, double** outputs, int32_t frames);
  MonoToStereoBlock(const MonoToStereoBlock&) = delete;
  MonoToStereoBlock& operator=(const MonoToStereoBlock&) = delete;

  vst3::AudioBusBuffers in{};
  vst3::AudioBusBuffers out{};
  vst3::ProcessData data{};

 private:
  MonoToStereoBlock(int32_t sample_size, int32_t frames);
};

// One effect instance as a host holds it: the component from the factory and
// the processor, controller and unit-info interfaces queried from it. The
// destructor releases everything in a host's teardown order.
class Vst3TestEffect {
 public:
  // An instance of the class whose ID is these 16 bytes (the first Brindle's
  // unless another is named).
  explicit Vst3TestEffect(vst3::IPluginFactory* factory,
                          const uint8_t* class_id = kExpectedClassId);
  ~Vst3TestEffect();
  Vst3TestEffect(const Vst3TestEffect&) = delete;
  Vst3TestEffect& operator=(const Vst3TestEffect&) = delete;

  bool Valid() const { return component && processor && controller && units; }

  // Initialise as component and as controller (as Ardour does) with `context`.
  vst3::tresult Initialize(vst3::FUnknown* context);
  vst3::tresult Setup(int32_t sample_size, int32_t max_block, double rate = 48000.0);
  // Initialise with no context and set up for 32-bit blocks of up to 512 samples.
  void Prepare();

  // One block through the 32- or 64-bit path: one mono input, two outputs.
  vst3::tresult Process32(const std::vector<float>& input, std::vector<float>& out0,
                          std::vector<float>& out1, vst3::IParameterChanges* changes = nullptr);
  vst3::tresult Process64(const std::vector<double>& input, std::vector<double>& out0,
                          std::vector<double>& out1, vst3::IParameterChanges* changes = nullptr);
  // One block over every bus the component reports: `inputs` holds one array
  // per input channel; `outputs` is sized to the output channels and the block.
  vst3::tresult ProcessBuses32(const Channels<float>& inputs, Channels<float>& outputs,
                               vst3::IParameterChanges* changes = nullptr);
  vst3::tresult ProcessBuses64(const Channels<double>& inputs, Channels<double>& outputs,
                               vst3::IParameterChanges* changes = nullptr);
  // A block of 0 samples without buses, only to deliver parameter changes.
  vst3::tresult Flush(vst3::IParameterChanges* changes);

  // The channel count of each audio bus of a direction, as getBusInfo reports them.
  std::vector<int32_t> BusChannels(vst3::BusDirection dir);
  int ChannelCount(vst3::BusDirection dir);
  // The IDs of the published parameters other than Preset and Bypass, in order.
  std::vector<vst3::ParamID> EffectParameterIds();

  std::vector<uint8_t> ControllerState();
  std::vector<uint8_t> ComponentState();
  // The normalised values of EffectParameterIds(), in order.
  std::vector<double> NormalizedValues();

  vst3::IComponent* component = nullptr;
  vst3::IAudioProcessor* processor = nullptr;
  vst3::IEditController* controller = nullptr;
  vst3::IUnitInfo* units = nullptr;

 private:
  template <typename Sample>
  vst3::tresult ProcessBuses(const Channels<Sample>& inputs, Channels<Sample>& outputs,
                             vst3::IParameterChanges* changes);

  int initialized_ = 0;
};

// Test signal: a decaying burst every `period` samples over a quiet tone.
std::vector<double> BurstSignal(int frames, int period = 400);
std::vector<float> ToFloat(const std::vector<double>& samples);

}  // namespace vst3test

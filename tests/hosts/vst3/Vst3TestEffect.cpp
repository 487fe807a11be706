/*
 * Creates one plug-in object from a factory and lets tests run its processing, parameters and
 * state through vectors and result codes. Construction fetches the interfaces; Initialize, Setup
 * and activation follow in that order, and Prepare does all three with fixed settings. Audio takes
 * one of two routes, a fixed mono-to-stereo block or the bus layout read from the component, and
 * both end in a single process call on records that borrow the sample arrays. State is read back
 * as bytes, from the controller or from the component. Two free functions make the test signals.
 */
#include "tests/hosts/vst3/Vst3TestEffect.h"

#include <cmath>
#include <type_traits>

namespace vst3test {

using namespace vst3;

namespace {

// Accepts a null object and answers null for it. A pointer it returns carries a reference, which
// the destructor of Vst3TestEffect gives back.
template <typename Interface>
Interface* Query(FUnknown* object) {
  void* result = nullptr;
  if (object == nullptr || object->queryInterface(Interface::iid.data(), &result) != kResultOk) {
    return nullptr;
  }
  return static_cast<Interface*>(result);
}

// One block of `input` through `processor`; the outputs are sized to the input.
template <typename Sample>
tresult ProcessMonoToStereo(IAudioProcessor* processor, const std::vector<Sample>& input,
                            std::vector<Sample>& out0, std::vector<Sample>& out1,
                            IParameterChanges* changes) {
  // Zeroed before the call, so samples the plug-in leaves unwritten read as silence and not as an
  // earlier block.
  out0.assign(input.size(), Sample(0));
  out1.assign(input.size(), Sample(0));
  // The interface takes mutable channel pointers for inputs too, hence the cast.
  Sample* in_channels[1] = {const_cast<Sample*>(input.data())};
  Sample* out_channels[2] = {out0.data(), out1.data()};
  // The pointer type selects the constructor, and with it the sample size the block announces.
  MonoToStereoBlock block(in_channels, out_channels, static_cast<int32>(input.size()));
  block.data.inputParameterChanges = changes;
  return processor->process(&block.data);
}

}  // namespace

// Describes a block over several buses. The sample arrays stay the caller's and must outlive the
// process call. The two bus vectors get their full size up front, because data keeps pointers into
// them.
template <typename Sample>
BusBlock<Sample>::BusBlock(const std::vector<int32_t>& input_channels, Sample** inputs,
                           const std::vector<int32_t>& output_channels, Sample** outputs,
                           int32_t frames)
    : in(input_channels.size()), out(output_channels.size()) {
  auto lay = [](std::vector<AudioBusBuffers>& buses, const std::vector<int32_t>& channels,
                Sample** arrays) {
    // Index of the bus's first array in the flat list: for channel counts 1 and 2 the buses start
    // at arrays 0 and 1, three arrays in all.
    size_t first = 0;
    for (size_t b = 0; b < buses.size(); ++b) {
      buses[b].numChannels = channels[b];
      if constexpr (std::is_same_v<Sample, float>) {
        buses[b].channelBuffers32 = arrays + first;
      } else {
        buses[b].channelBuffers64 = arrays + first;
      }
      first += static_cast<size_t>(channels[b]);
    }
  };
  lay(in, input_channels, inputs);
  lay(out, output_channels, outputs);
  data.processMode = kRealtime;
  data.symbolicSampleSize = std::is_same_v<Sample, float> ? kSample32 : kSample64;
  data.numSamples = frames;
  data.numInputs = static_cast<int32>(in.size());
  data.numOutputs = static_cast<int32>(out.size());
  // With no buses the pointer is made null explicitly, since data() of an empty vector need not
  // be.
  data.inputs = in.empty() ? nullptr : in.data();
  data.outputs = out.empty() ? nullptr : out.data();
}

// The constructor template is defined in this source file, so both sample types are instantiated
// here for other files to link against.
template struct BusBlock<float>;
template struct BusBlock<double>;

// The part common to both sample types. The record points at this object's own buses, so it is
// valid only as long as the object; the delegating constructors add the channel arrays.
MonoToStereoBlock::MonoToStereoBlock(int32_t sample_size, int32_t frames) {
  in.numChannels = 1;
  out.numChannels = 2;
  data.processMode = kRealtime;
  data.symbolicSampleSize = sample_size;
  data.numSamples = frames;
  data.numInputs = 1;
  data.numOutputs = 1;
  data.inputs = &in;
  data.outputs = &out;
}

MonoToStereoBlock::MonoToStereoBlock(float** inputs, float** outputs, int32_t frames)
    : MonoToStereoBlock(kSample32, frames) {
  // Set only after delegation, and matching the kSample32 passed there: one input array and two
  // output arrays are expected.
  in.channelBuffers32 = inputs;
  out.channelBuffers32 = outputs;
}

MonoToStereoBlock::MonoToStereoBlock(double** inputs, double** outputs, int32_t frames)
    : MonoToStereoBlock(kSample64, frames) {
  in.channelBuffers64 = inputs;
  out.channelBuffers64 = outputs;
}

Vst3TestEffect::Vst3TestEffect(IPluginFactory* factory, const uint8_t* class_id) {
  void* object = nullptr;
  // A null factory or a refused class ends construction before any interface is queried.
  if (factory == nullptr ||
      factory->createInstance(reinterpret_cast<const char*>(class_id), IComponent::iid.data(),
                              &object) != kResultOk) {
    return;
  }
  component = static_cast<IComponent*>(object);
  processor = Query<IAudioProcessor>(component);
  controller = Query<IEditController>(component);
  units = Query<IUnitInfo>(component);
}

Vst3TestEffect::~Vst3TestEffect() {
  // Detached first, so the plug-in no longer holds the test's handler while it terminates.
  if (controller != nullptr) controller->setComponentHandler(nullptr);
  while (initialized_-- > 0 && component != nullptr) component->terminate();
  // References go back only after the terminate calls, the component's last.
  if (units != nullptr) units->release();
  if (processor != nullptr) processor->release();
  if (controller != nullptr) controller->release();
  if (component != nullptr) component->release();
}

// Initializes through both interfaces, although they come from one object, and returns only the
// component's answer.
tresult Vst3TestEffect::Initialize(FUnknown* context) {
  const tresult result = component->initialize(context);
  // Counts successes, not calls: the destructor calls terminate once for each, so two accepted
  // calls are paired with two terminates.
  if (result == kResultOk) ++initialized_;
  if (controller->initialize(context) == kResultOk) ++initialized_;
  return result;
}

tresult Vst3TestEffect::Setup(int32_t sample_size, int32_t max_block, double rate) {
  // Must come before activation, as VST3 fixes the sample size, the largest block and the rate
  // while the component is inactive.
  ProcessSetup setup{kRealtime, sample_size, max_block, rate};
  return processor->setupProcessing(&setup);
}

// Leaves the effect active for float blocks of up to 512 frames, with a null host context.
void Vst3TestEffect::Prepare() {
  Initialize(nullptr);
  Setup(kSample32, 512);
  component->setActive(1);
}

tresult Vst3TestEffect::Process32(const std::vector<float>& input, std::vector<float>& out0,
                                  std::vector<float>& out1, IParameterChanges* changes) {
  return ProcessMonoToStereo(processor, input, out0, out1, changes);
}

tresult Vst3TestEffect::Process64(const std::vector<double>& input, std::vector<double>& out0,
                                  std::vector<double>& out1, IParameterChanges* changes) {
  return ProcessMonoToStereo(processor, input, out0, out1, changes);
}

template <typename Sample>
tresult Vst3TestEffect::ProcessBuses(const Channels<Sample>& inputs, Channels<Sample>& outputs,
                                     IParameterChanges* changes) {
  // The first channel sets the length, so the others must hold at least as many samples. No
  // channels means a block of zero frames.
  const size_t frames = inputs.empty() ? 0 : inputs.front().size();
  std::vector<Sample*> in;
  for (const std::vector<Sample>& channel : inputs) in.push_back(const_cast<Sample*>(channel.data()));
  // Sized from the component's own output buses; what the caller had in there is replaced.
  outputs.assign(static_cast<size_t>(ChannelCount(kOutput)), std::vector<Sample>(frames, Sample(0)));
  // Collected after the assignment above, which may move the sample storage.
  std::vector<Sample*> out;
  for (std::vector<Sample>& channel : outputs) out.push_back(channel.data());
  // The input pointers are divided up by the component's bus widths, so the caller has to pass as
  // many channels as its input buses have in total.
  BusBlock<Sample> block(BusChannels(kInput), in.data(), BusChannels(kOutput), out.data(),
                         static_cast<int32>(frames));
  block.data.inputParameterChanges = changes;
  return processor->process(&block.data);
}

tresult Vst3TestEffect::ProcessBuses32(const Channels<float>& inputs, Channels<float>& outputs,
                                       IParameterChanges* changes) {
  return ProcessBuses(inputs, outputs, changes);
}

tresult Vst3TestEffect::ProcessBuses64(const Channels<double>& inputs, Channels<double>& outputs,
                                       IParameterChanges* changes) {
  return ProcessBuses(inputs, outputs, changes);
}

std::vector<int32_t> Vst3TestEffect::BusChannels(BusDirection dir) {
  std::vector<int32_t> channels;
  for (int32 b = 0; b < component->getBusCount(kAudio, dir); ++b) {
    BusInfo info{};
    // A bus that cannot be described counts as 0 channels, so that entry b still belongs to bus b.
    channels.push_back(component->getBusInfo(kAudio, dir, b, &info) == kResultOk ? info.channelCount
                                                                                : 0);
  }
  return channels;
}

int Vst3TestEffect::ChannelCount(BusDirection dir) {
  int count = 0;
  for (int32_t channels : BusChannels(dir)) count += channels;
  return count;
}

std::vector<ParamID> Vst3TestEffect::EffectParameterIds() {
  std::vector<ParamID> ids;
  for (int32 i = 0; i < controller->getParameterCount(); ++i) {
    ParameterInfo info{};
    if (controller->getParameterInfo(i, &info) != kResultOk) continue;
    // These two are left out so that tests over the effect's own parameters neither switch presets
    // nor bypass it.
    if (info.id == kPresetId || info.id == kBypassId) continue;
    ids.push_back(info.id);
  }
  return ids;
}

// Delivers parameter changes without audio: the zeroed record has no frames, no buses and no
// channel pointers, the form a VST3 host uses to flush parameters.
tresult Vst3TestEffect::Flush(IParameterChanges* changes) {
  ProcessData data{};
  data.symbolicSampleSize = kSample32;
  data.inputParameterChanges = changes;
  return processor->process(&data);
}

std::vector<uint8_t> Vst3TestEffect::ControllerState() {
  MemoryStream stream;
  // Failure gives an empty vector, which looks the same as a state of no bytes.
  if (controller->getControllerState(&stream) != kResultOk) return {};
  return stream.Bytes();
}

std::vector<uint8_t> Vst3TestEffect::ComponentState() {
  MemoryStream stream;
  if (component->getState(&stream) != kResultOk) return {};
  return stream.Bytes();
}

std::vector<double> Vst3TestEffect::NormalizedValues() {
  std::vector<double> values;
  // Follows the order of EffectParameterIds, so the entries of both lists match by index.
  for (ParamID id : EffectParameterIds()) values.push_back(controller->getParamNormalized(id));
  return values;
}

std::vector<double> BurstSignal(int frames, int period) {
  std::vector<double> samples(static_cast<size_t>(frames));
  for (int i = 0; i < frames; ++i) {
    const int phase = i % period;
    const double burst = phase < 40 ? 0.8 * std::exp(-phase / 8.0) : 0.0;
    samples[static_cast<size_t>(i)] = burst + 0.05 * std::sin(0.03 * i);
  }
  return samples;
}

std::vector<float> ToFloat(const std::vector<double>& samples) {
  // Rounds each sample to the nearest float, so both precisions can be fed the same signal up to
  // that rounding.
  return std::vector<float>(samples.begin(), samples.end());
}

}  // namespace vst3test

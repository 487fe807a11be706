/*
 * Drives one VST3 effect instance the way a host does, behind a few short calls. The constructor
 * gets the component from the factory and queries the other interfaces from it; a step that fails
 * leaves its pointer null, and the methods use these pointers unchecked, so Valid() has to hold
 * first. Initialize, Setup and activation come before processing, as Prepare shows, and the
 * destructor undoes the initialisation. Process32 and Process64 share one template that wraps the
 * caller's vectors in a MonoToStereoBlock.
 */
#include "tests/hosts/vst3/Vst3TestEffect.h"

#include <cmath>

namespace vst3test {

using namespace vst3;

namespace {

// The cast from void* is right only because the object was asked for this same Interface's iid. A
// non-null result carries a reference the caller must release.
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
  // Overwriting both vectors with zeros keeps samples of an earlier block from passing for output
  // of this one.
  out0.assign(input.size(), Sample(0));
  out1.assign(input.size(), Sample(0));
  Sample* in_channels[1] = {const_cast<Sample*>(input.data())};
  Sample* out_channels[2] = {out0.data(), out1.data()};
  MonoToStereoBlock block(in_channels, out_channels, static_cast<int32>(input.size()));
  block.data.inputParameterChanges = changes;
  return processor->process(&block.data);
}

}  // namespace

// Both public constructors delegate here and then set the channel pointer that matches
// sample_size, so the format flag and the buffer type can't disagree.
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
  in.channelBuffers32 = inputs;
  out.channelBuffers32 = outputs;
}

MonoToStereoBlock::MonoToStereoBlock(double** inputs, double** outputs, int32_t frames)
    : MonoToStereoBlock(kSample64, frames) {
  in.channelBuffers64 = inputs;
  out.channelBuffers64 = outputs;
}

Vst3TestEffect::Vst3TestEffect(IPluginFactory* factory) {
  void* object = nullptr;
  if (factory == nullptr ||
      factory->createInstance(reinterpret_cast<const char*>(kExpectedClassId),
                              IComponent::iid.data(), &object) != kResultOk) {
    return;
  }
  // The reference from createInstance is kept without another addRef, and each successful Query
  // adds one of its own; the destructor therefore releases each non-null pointer once.
  component = static_cast<IComponent*>(object);
  processor = Query<IAudioProcessor>(component);
  controller = Query<IEditController>(component);
  units = Query<IUnitInfo>(component);
}

Vst3TestEffect::~Vst3TestEffect() {
  // The handler is detached before terminate, and references are dropped only after it. Each
  // successful initialize is paid back by one terminate: with both successful, initialized_ is 2,
  // so the loop body runs twice and stops at 0.
  if (controller != nullptr) controller->setComponentHandler(nullptr);
  while (initialized_-- > 0 && component != nullptr) component->terminate();
  if (units != nullptr) units->release();
  if (processor != nullptr) processor->release();
  if (controller != nullptr) controller->release();
  if (component != nullptr) component->release();
}

tresult Vst3TestEffect::Initialize(FUnknown* context) {
  const tresult result = component->initialize(context);
  // Both successes are counted for the destructor, but only the component's result reaches the
  // caller.
  if (result == kResultOk) ++initialized_;
  if (controller->initialize(context) == kResultOk) ++initialized_;
  return result;
}

tresult Vst3TestEffect::Setup(int32_t sample_size, int32_t max_block, double rate) {
  ProcessSetup setup{kRealtime, sample_size, max_block, rate};
  return processor->setupProcessing(&setup);
}

void Vst3TestEffect::Prepare() {
  Initialize(nullptr);
  Setup(kSample32, 512);
  // Activation comes last because VST3 expects setupProcessing on an inactive component.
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

tresult Vst3TestEffect::Flush(IParameterChanges* changes) {
  ProcessData data{};
  data.symbolicSampleSize = kSample32;
  data.inputParameterChanges = changes;
  return processor->process(&data);
}

std::vector<uint8_t> Vst3TestEffect::ControllerState() {
  MemoryStream stream;
  // A failed call gives an empty vector, the same as a controller that succeeds but writes
  // nothing.
  if (controller->getControllerState(&stream) != kResultOk) return {};
  return stream.Bytes();
}

std::vector<double> Vst3TestEffect::NormalizedValues() {
  std::vector<double> values;
  for (int i = 0; i < kEffectParameters; ++i) {
    // The loop index doubles as the parameter ID, so element i belongs to ID i, from 0 to 7.
    values.push_back(controller->getParamNormalized(static_cast<ParamID>(i)));
  }
  return values;
}

std::vector<double> BurstSignal(int frames, int period) {
  std::vector<double> samples(static_cast<size_t>(frames));
  for (int i = 0; i < frames; ++i) {
    const int phase = i % period;
    // With period 400, i = 408 gives phase 8 and a burst of 0.8 * e^-1, about 0.294. By phase 40
    // it has decayed to about 0.005 and is cut to 0. The tone below uses i, not phase, so it runs
    // on unbroken across bursts.
    const double burst = phase < 40 ? 0.8 * std::exp(-phase / 8.0) : 0.0;
    samples[static_cast<size_t>(i)] = burst + 0.05 * std::sin(0.03 * i);
  }
  return samples;
}

std::vector<float> ToFloat(const std::vector<double>& samples) {
  return std::vector<float>(samples.begin(), samples.end());
}

}  // namespace vst3test

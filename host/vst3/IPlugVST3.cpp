#include "host/vst3/IPlugVST3.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <type_traits>

#include "framework/plug/Diagnostics.h"
#include "framework/plug/ParameterCodec.h"
#include "framework/plug/ParameterSnapshot.h"
#include "framework/plug/SinglePrecisionEcho.h"
#include "framework/plug/SampleRateRange.h"
#include "host/vst3/Vst3Parameters.h"
#include "host/vst3/Vst3References.h"
#include "host/vst3/Vst3Stream.h"
#include "host/vst3/Vst3Text.h"
#include "host/vst3/Vst3View.h"

namespace plug {

using namespace vst3;

namespace {

// A host sends at most one queue per parameter; anything beyond this is not a
// real change list and is not walked.
constexpr int32 kMaxParameterQueues = 65536;
// Channel pointer arrays live on the audio thread's stack.
constexpr int kMaxEffectChannels = 32;
// The most parameter pairs a codec state may hold to be read: far more than any
// plug-in has, few enough to allocate for without a second thought.
constexpr uint32_t kMaxCodecPairs = 4096;

// Picks one fixed arrangement for a channel count. Zero and counts above six give kEmpty, and a
// bus with that arrangement is then reported with 0 channels, because getBusInfo counts the
// speakers in the arrangement.
SpeakerArrangement ArrangementFor(int channels) {
  switch (channels) {
    case 1: return speaker::kMono;
    case 2: return speaker::kStereo;
    case 3: return speaker::k30Music;
    case 4: return speaker::kAmbi1stOrderACN;
    case 5: return speaker::k50;
    case 6: return speaker::k51;
    default: return speaker::kEmpty;
  }
}

int ChannelCount(SpeakerArrangement arrangement) {
  int count = 0;
  // An arrangement has one bit per speaker, and each step clears the lowest set bit, so the loop
  // runs once per speaker: binary 1011 becomes 1010, then 1000, then 0, which gives 3.
  for (; arrangement != 0; arrangement &= arrangement - 1) ++count;
  return count;
}

// Which buses a host switches on by itself: the main ones, as the interface's
// convention has it; an auxiliary bus waits for the host to ask for it. (Ardour
// counts an auxiliary output among the plug-in's outputs whatever the flag and
// switches the bus on and off by whether its pins are connected.)
uint32 DefaultFlags(BusType type) { return type == kMain ? static_cast<uint32>(kDefaultActive) : 0u; }

// Shared by canProcessSampleSize, setupProcessing and process, so that what is announced, set up
// and accepted in a block stays the same set.
bool IsSampleSize(int32 size) { return size == kSample32 || size == kSample64; }

// Reads a number from the start of the text, whatever the locale. Text after the number is
// ignored, so "0.5 x" gives 0.5. *value can be written even when the result is false ("inf" parses
// but is not finite), so a caller has to check the result first.
bool ParseNumber(const std::string& text, double* value) {
  const char* begin = text.c_str();
  const char* end = begin + text.size();
  while (begin < end && (*begin == ' ' || *begin == '\t')) ++begin;
  // std::from_chars takes a leading minus sign but no plus sign and skips no blanks, so both are
  // stepped over by hand.
  if (begin < end && *begin == '+') ++begin;
  const auto result = std::from_chars(begin, end, *value, std::chars_format::general);
  return result.ec == std::errc() && result.ptr != begin && std::isfinite(*value);
}

// Only declared here: the two specialisations below read the pointer array that matches their
// sample type, and use with another type would not link. A null result means that the host
// provides no buffer for the channel.
template <typename Sample>
Sample* Channel(AudioBusBuffers* bus, int channel);

template <>
float* Channel<float>(AudioBusBuffers* bus, int channel) {
  // The bus is null for a block without inputs, and a bus may have fewer channels than the effect.
  // Both are normal and end as an unconnected channel, not as an error.
  if (bus == nullptr || channel >= bus->numChannels || bus->channelBuffers32 == nullptr) {
    return nullptr;
  }
  return bus->channelBuffers32[channel];
}

template <>
double* Channel<double>(AudioBusBuffers* bus, int channel) {
  if (bus == nullptr || channel >= bus->numChannels || bus->channelBuffers64 == nullptr) {
    return nullptr;
  }
  return bus->channelBuffers64[channel];
}

// Clears the host's output channels from first_channel on. With a stereo effect on a six-channel
// bus these are channels 2 to 5; on a stereo bus the loop does not run. The output bus must not be
// null, which process makes sure of.
template <typename Sample>
void SilenceFrom(AudioBusBuffers* output, int first_channel, int frames) {
  for (int c = first_channel; c < output->numChannels; ++c) {
    Sample* destination = Channel<Sample>(output, c);
    if (destination != nullptr) {
      // All bits zero is 0.0 for float and double alike. The frame count must not be negative,
      // since the cast would turn it into a huge size; process has returned before this for such a
      // block.
      std::memset(destination, 0, static_cast<size_t>(frames) * sizeof(Sample));
    }
  }
}

}  // namespace

IPlugVST3::IPlugVST3(const PluginDescription& description)
    : plug_(CreatePlug(description)),
      inputs_(BusesOf(description.inputs)),
      outputs_(BusesOf(description.outputs)) {
  if (!plug_) throw std::runtime_error("no effect");
  plug_->SetHost(this);
}

IPlugVST3::BusList IPlugVST3::BusesOf(Table<BusDescription> buses) {
  BusList list;
  list.count = buses.size();
  list.buses = std::make_unique<AudioBus[]>(static_cast<size_t>(list.count));
  // Hosts expect the main buses before the auxiliary ones; the description
  // lists them so, and the core's channels follow the description's order.
  int channel = 0;
  for (int i = 0; i < list.count; ++i) {
    AudioBus& bus = list.buses[static_cast<size_t>(i)];
    bus.name = buses[i].name != nullptr ? buses[i].name : "";
    bus.type = buses[i].role == BusRole::kMain ? kMain : kAux;
    bus.first_channel = channel;
    bus.channels = buses[i].channels.size();
    bus.arrangement = ArrangementFor(bus.channels);
    bus.flags = DefaultFlags(bus.type);
    channel += bus.channels;
  }
  return list;
}

// The core is detached first, so that it no longer has this object as its host while the rest is
// torn down. The release covers a host that drops the object without a matching terminate.
IPlugVST3::~IPlugVST3() {
  plug_->SetHost(nullptr);
  ReleaseHostObjects();
}

// Gives back the references taken in setComponentHandler and initialize. The pointers are cleared,
// so a second call finds nothing to release: terminate and the destructor both come here.
void IPlugVST3::ReleaseHostObjects() {
  if (handler_ != nullptr) {
    handler_->release();
    handler_ = nullptr;
  }
  if (host_context_ != nullptr) {
    host_context_->release();
    host_context_ = nullptr;
  }
}

// ---- FUnknown ----

tresult BRINDLE_VST3_API IPlugVST3::queryInterface(const TUID iid, void** obj) {
  if (obj == nullptr) {
    return diagnostics::Misuse(kInvalidArgument, "IPlugVST3::queryInterface",
                               "bad argument: obj == nullptr");
  }
  *obj = nullptr;
  if (iid == nullptr) {
    return diagnostics::Misuse(kInvalidArgument, "IPlugVST3::queryInterface",
                               "bad argument: iid == nullptr");
  }
  // FUnknown and IPluginBase answer with one fixed pointer: the component's.
  if (FUnknown::iid.Matches(iid) || IPluginBase::iid.Matches(iid) ||
      IComponent::iid.Matches(iid)) {
    *obj = static_cast<IComponent*>(this);
  } else if (IAudioProcessor::iid.Matches(iid)) {
    *obj = static_cast<IAudioProcessor*>(this);
  } else if (IEditController::iid.Matches(iid)) {
    *obj = static_cast<IEditController*>(this);
  } else if (IUnitInfo::iid.Matches(iid)) {
    *obj = static_cast<IUnitInfo*>(this);
  } else {
    // *obj is still null here, and no reference has been added.
    return kNoInterface;
  }
  // The reference belongs to the caller, who gives it back with release. The casts above are
  // needed because the pointer leaves as void*: the interfaces are separate bases of this object
  // and can lie at different addresses in it.
  addRef();
  return kResultOk;
}

uint32 BRINDLE_VST3_API IPlugVST3::addRef() { return ++references_; }

// The last release ends in delete this, so the object has to be created with new, and no member
// may be touched after the count has reached zero.
uint32 BRINDLE_VST3_API IPlugVST3::release() {
  return ReleaseReference(references_, [this] { delete this; });
}

// ---- IPluginBase ----

tresult BRINDLE_VST3_API IPlugVST3::initialize(FUnknown* context) {
  try {
    // Hosts may initialise a single component twice (as component and as
    // controller); only the first call sets up.
    if (initialize_count_++ > 0) return kResultOk;
    if (context != nullptr) {
      // Keeps the context alive until ReleaseHostObjects; the pointer is stored only together with
      // its reference.
      context->addRef();
      host_context_ = context;
      void* application = nullptr;
      // A successful query hands over a reference of its own, separate from the one on the
      // context. It is released as soon as the name has been read, since the application object is
      // not kept.
      if (context->queryInterface(IHostApplication::iid.data(), &application) == kResultOk &&
          application != nullptr) {
        auto* host = static_cast<IHostApplication*>(application);
        String128 name = {};
        if (host->getName(name) == kResultOk) host_name_ = vst3text::Narrow(name, kString128Units);
        host->release();
      }
    }
    // Taken after the calls into the host are done, so that no host code runs here while the state
    // lock is held. The effect starts out with its first preset.
    PluginLockGuard guard(plug_->StateLock());
    plug_->SelectPreset(0);
    return kResultOk;
  } catch (...) {
    return diagnostics::Swallowed(kInternalError, "IPlugVST3::initialize");
  }
}

tresult BRINDLE_VST3_API IPlugVST3::terminate() {
  diagnostics::Flush();  // what the audio thread queued, before the host lets go
  try {
    // Tested before the count is lowered, so an extra terminate cannot take it below zero. Such a
    // call is reported, but the host still gets kResultOk.
    if (initialize_count_ == 0) {
      return diagnostics::Misuse(kResultOk, "IPlugVST3::terminate", "called without initialize");
    }
    // Mirrors the count in initialize. After two initialize calls the first terminate goes from 2
    // to 1 and keeps the host objects; the second reaches 0 and releases them.
    if (--initialize_count_ == 0) ReleaseHostObjects();
    return kResultOk;
  } catch (...) {
    return diagnostics::Swallowed(kInternalError, "IPlugVST3::terminate");
  }
}

// ---- IComponent ----

tresult BRINDLE_VST3_API IPlugVST3::getControllerClassId(TUID /*classId*/) {
  return kNotImplemented;  // the component is its own controller
}

tresult BRINDLE_VST3_API IPlugVST3::setIoMode(IoMode /*mode*/) { return kNotImplemented; }

const IPlugVST3::AudioBus* IPlugVST3::BusFor(MediaType type, BusDirection dir,
                                             int32 index) const {
  if (type != kAudio || (dir != kInput && dir != kOutput)) return nullptr;
  const BusList& list = BusesIn(dir);
  if (index < 0 || index >= list.count) return nullptr;
  return &list.buses[static_cast<size_t>(index)];
}

int32 BRINDLE_VST3_API IPlugVST3::getBusCount(MediaType type, BusDirection dir) {
  if (type != kAudio || (dir != kInput && dir != kOutput)) return 0;
  return BusesIn(dir).count;
}

tresult BRINDLE_VST3_API IPlugVST3::getBusInfo(MediaType type, BusDirection dir, int32 index,
                                               BusInfo* bus) {
  if (bus == nullptr) {
    return diagnostics::Misuse(kInvalidArgument, "IPlugVST3::getBusInfo",
                               "bad argument: bus == nullptr");
  }
  const AudioBus* source = BusFor(type, dir, index);
  if (source == nullptr) {
    return diagnostics::Misuse(kInvalidArgument, "IPlugVST3::getBusInfo",
                               "bad argument: source == nullptr");
  }
  try {
    std::memset(bus, 0, sizeof *bus);
    bus->mediaType = type;
    bus->direction = dir;
    bus->channelCount = source->channels;
    vst3text::CopyWide(source->name, bus->name, kString128Units);
    bus->busType = source->type;
    bus->flags = source->flags;
    return kResultOk;
  } catch (...) {
    return diagnostics::Swallowed(kInternalError, "IPlugVST3::getBusInfo");
  }
}

tresult BRINDLE_VST3_API IPlugVST3::getRoutingInfo(RoutingInfo* /*inInfo*/,
                                                   RoutingInfo* /*outInfo*/) {
  return kNotImplemented;
}

tresult BRINDLE_VST3_API IPlugVST3::activateBus(MediaType type, BusDirection dir, int32 index,
                                                TBool /*state*/) {
  // Nothing to switch: process takes the channels the host passes for a bus
  // (none, or null arrays, for one it keeps inactive) and leaves the rest
  // unconnected.
  if (BusFor(type, dir, index) == nullptr) {
    return diagnostics::MisuseFromAudioThread(kInvalidArgument, "IPlugVST3::activateBus",
                                              "bad argument: bus == nullptr");
  }
  return kResultOk;
}

tresult BRINDLE_VST3_API IPlugVST3::setActive(TBool state) {
  // Stands before the try block, so the watch hears of the call even when the core then throws.
  watch_.Activation("IPlugVST3::setActive", state != 0);
  try {
    plug_->ActivateFromHost(state != 0, /*reset_when_off=*/false);
    return kResultOk;
  } catch (...) {
    return diagnostics::Swallowed(kInternalError, "IPlugVST3::setActive");
  }
}

// The component's state and the controller's state are the same bytes: hosts
// that keep only one of them (most keep the component's) restore everything.
tresult BRINDLE_VST3_API IPlugVST3::setState(IBStream* state) { return ReadState(state); }
tresult BRINDLE_VST3_API IPlugVST3::getState(IBStream* state) { return WriteState(state); }

// ---- IAudioProcessor ----

tresult BRINDLE_VST3_API IPlugVST3::setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                                       SpeakerArrangement* outputs,
                                                       int32 numOuts) {
  watch_.SetupCall("IPlugVST3::setBusArrangements");
  // The buses are the description's: a request for exactly their channel
  // counts is accepted, anything else refused, and the layout stays either way.
  auto matches = [](const BusList& buses, const SpeakerArrangement* requested, int32 count) {
    if (count != buses.count || (count > 0 && requested == nullptr)) return false;
    for (int32 i = 0; i < count; ++i) {
      if (ChannelCount(requested[i]) != buses.buses[static_cast<size_t>(i)].channels) return false;
    }
    return true;
  };
  return matches(inputs_, inputs, numIns) && matches(outputs_, outputs, numOuts) ? kResultTrue
                                                                                 : kResultFalse;
}

tresult BRINDLE_VST3_API IPlugVST3::getBusArrangement(BusDirection dir, int32 index,
                                                      SpeakerArrangement* arr) {
  if (arr == nullptr) {
    return diagnostics::MisuseFromAudioThread(kInvalidArgument, "IPlugVST3::getBusArrangement",
                                              "bad argument: arr == nullptr");
  }
  const AudioBus* bus = BusFor(kAudio, dir, index);
  if (bus == nullptr) {
    return diagnostics::MisuseFromAudioThread(kInvalidArgument, "IPlugVST3::getBusArrangement",
                                              "bad argument: bus == nullptr");
  }
  *arr = bus->arrangement;
  return kResultOk;
}

tresult BRINDLE_VST3_API IPlugVST3::canProcessSampleSize(int32 symbolicSampleSize) {
  return IsSampleSize(symbolicSampleSize) ? kResultTrue : kResultFalse;
}

// A negative latency counts as none: cast directly, -1 would reach the host as 4294967295 samples.
uint32 BRINDLE_VST3_API IPlugVST3::getLatencySamples() {
  return static_cast<uint32>(std::max(0, plug_->Description().latency));
}

// Announces that the output ends with the input, so a host may stop processing once the input is
// silent.
uint32 BRINDLE_VST3_API IPlugVST3::getTailSamples() { return kNoTail; }

tresult BRINDLE_VST3_API IPlugVST3::setupProcessing(ProcessSetup* setup) {
  if (setup == nullptr) {
    return diagnostics::Misuse(kInvalidArgument, "IPlugVST3::setupProcessing",
                               "bad argument: setup == nullptr");
  }
  watch_.SetupCall("IPlugVST3::setupProcessing");
  if (!IsSampleSize(setup->symbolicSampleSize)) return kResultFalse;
  // A rate the framework does not run at is refused, not stored and ignored.
  if (!AcceptedSampleRate(setup->sampleRate) || setup->maxSamplesPerBlock <= 0) {
    return kInvalidArgument;
  }
  try {
    PluginLockGuard guard(plug_->Lock());
    plug_->SetSampleRate(setup->sampleRate);
    plug_->SetBlockSize(setup->maxSamplesPerBlock);
    // Said before activation: an offline render's table storage is made here.
    plug_->SetOfflineProcessing(setup->processMode == kOffline);
    // The bypass switch stays as the host last set it: a host does not send an
    // unchanged bypass value again after a new setup.
    plug_->ResetFromHost();
    return kResultOk;
  } catch (...) {
    return diagnostics::Swallowed(kInternalError, "IPlugVST3::setupProcessing");
  }
}

tresult BRINDLE_VST3_API IPlugVST3::setProcessing(TBool /*state*/) { return kNotImplemented; }

bool IPlugVST3::ApplyParameterChange(ParamID id, double normalized) {
  if (std::isnan(normalized)) return false;
  if (id == vst3params::kBypassId) {
    plug_->SetBypassed(normalized > 0.5);
  } else if (id == vst3params::kPresetId) {
    const int preset = vst3params::PresetForValue(*plug_, normalized);
    return preset >= 0 && plug_->SelectPresetFromAudioThread(preset);
  } else {
    const int index = vst3params::EffectIndex(*plug_, id);
    // Ardour sends back, in single precision, the values it was told of.
    if (index >= 0 && !IsSinglePrecisionEcho(plug_->GetParameterNormalized(index), normalized))
      plug_->SetParameterFromHost(index, normalized);
  }
  return false;
}

bool IPlugVST3::ApplyParameterChanges(IParameterChanges* changes) {
  if (changes == nullptr) return false;
  bool preset_selected = false;
  // A count of zero or less simply skips the loop.
  const int32 count = std::min(changes->getParameterCount(), kMaxParameterQueues);
  for (int32 i = 0; i < count; ++i) {
    IParamValueQueue* queue = changes->getParameterData(i);
    if (queue == nullptr) continue;
    const int32 points = queue->getPointCount();
    // An empty queue has no last point: the index below would be -1.
    if (points <= 0) continue;
    // Only the last point of the block counts, applied at the block start.
    int32 offset = 0;
    ParamValue value = 0.0;
    // A queue with the values 0.2, 0.6 and 0.9 applies 0.9 alone. getPoint also needs somewhere to
    // put the offset, which is not used.
    if (queue->getPoint(points - 1, &offset, &value) != kResultOk) continue;
    // The |= calls the function on each pass. A || with preset_selected on its left would skip the
    // changes that follow a preset in the list.
    preset_selected |= ApplyParameterChange(queue->getParameterId(), value);
  }
  return preset_selected;
}

void IPlugVST3::ReportEffectParameters(IParameterChanges* changes) {
  if (changes == nullptr) return;
  for (int i = 0; i < plug_->ParameterCount(); ++i) {
    const ParamID id = vst3params::EffectId(*plug_, i);
    int32 queue_index = 0;
    IParamValueQueue* queue = changes->addParameterData(&id, &queue_index);
    int32 point_index = 0;
    if (queue != nullptr) queue->addPoint(0, plug_->GetParameterNormalized(i), &point_index);
  }
}

// Tells the core which channels have a host buffer in this block; a null pointer means
// unconnected. Must run after the pointer arrays are filled and before the core processes them.
template <typename Sample>
void IPlugVST3::MarkConnected(Sample* const* in, int inputs, Sample* const* out, int outputs) {
  // Hosts keep their buses from block to block: only a change is written.
  for (int c = 0; c < inputs; ++c) {
    const bool connected = in[c] != nullptr;
    if (plug_->IsInputConnected(c) != connected) plug_->SetInputConnected(c, connected);
  }
  for (int c = 0; c < outputs; ++c) {
    const bool connected = out[c] != nullptr;
    if (plug_->IsOutputConnected(c) != connected) plug_->SetOutputConnected(c, connected);
  }
}

template <typename Sample>
void IPlugVST3::GatherChannels(const BusList& buses, AudioBusBuffers* host, int32 count,
                               Sample** channels) {
  for (int b = 0; b < buses.count; ++b) {
    const AudioBus& bus = buses.buses[static_cast<size_t>(b)];
    AudioBusBuffers* buffers = host != nullptr && b < count ? &host[b] : nullptr;
    for (int c = 0; c < bus.channels && bus.first_channel + c < kMaxEffectChannels; ++c) {
      channels[bus.first_channel + c] = Channel<Sample>(buffers, c);
    }
  }
}

template <typename Sample>
void IPlugVST3::ProcessThroughEffect(ProcessData& data) {
  const int inputs = std::min(plug_->InputChannelCount(), kMaxEffectChannels);
  const int outputs = std::min(plug_->OutputChannelCount(), kMaxEffectChannels);
  // Channels the host does not provide are unconnected: the core reads silence
  // for them or writes into scratch. Only the effect's channels are filled in:
  // clearing the whole arrays on every block costs more than the rest of the call.
  Sample* in[kMaxEffectChannels];
  Sample* out[kMaxEffectChannels];
  GatherChannels(inputs_, data.numInputs > 0 ? data.inputs : nullptr, data.numInputs, in);
  GatherChannels(outputs_, data.outputs, data.numOutputs, out);
  // Ardour passes one scratch buffer for every channel of an output bus it keeps
  // inactive: the first of the channels sharing a buffer writes it, the others
  // count as unconnected, so that no channel's samples land on another's.
  for (int c = 1; c < outputs; ++c) {
    for (int earlier = 0; earlier < c && out[c] != nullptr; ++earlier) {
      if (out[earlier] == out[c]) out[c] = nullptr;
    }
  }
  MarkConnected(in, inputs, out, outputs);
  if constexpr (std::is_same_v<Sample, float>) {
    plug_->ProcessFloat(in, out, data.numSamples, /*accumulate=*/false);
  } else {
    plug_->ProcessDouble(in, out, data.numSamples);
  }
  // Whatever else the host passes (channels beyond a bus's, buses beyond ours) is silent.
  for (int32 b = 0; b < data.numOutputs; ++b) {
    const int ours = b < outputs_.count ? outputs_.buses[static_cast<size_t>(b)].channels : 0;
    SilenceFrom<Sample>(&data.outputs[b], ours, data.numSamples);
    data.outputs[b].silenceFlags = 0;
  }
}

tresult BRINDLE_VST3_API IPlugVST3::process(ProcessData* data) {
  if (data == nullptr) {
    return diagnostics::MisuseFromAudioThread(kInvalidArgument, "IPlugVST3::process",
                                              "bad argument: data == nullptr");
  }
  HostCallWatch::Processing processing(watch_, "IPlugVST3::process");
  try {
    PluginLockGuard guard(plug_->Lock());
    // Every block says its mode too (Ardour switches to offline while free-wheeling);
    // the effect hears of a change before the block's parameter changes.
    plug_->SetOfflineProcessing(data->processMode == kOffline);
    // Changes come first: a host may send a block of 0 samples and no buses
    // only to deliver them.
    // A preset moves every parameter: the host hears of the new values the way
    // it hears of any the processing changes, through the output changes. (Not
    // restartComponent from the controller: Ardour 7 sets the Preset parameter
    // there while holding a lock its restartComponent waits for.)
    if (ApplyParameterChanges(data->inputParameterChanges)) {
      ReportEffectParameters(data->outputParameterChanges);
    }
    if (data->numSamples < 0) {
      return diagnostics::MisuseFromAudioThread(kInvalidArgument, "IPlugVST3::process",
                                                "bad argument: data->numSamples < 0");
    }
    if (data->numSamples == 0) return kResultOk;
    if (!IsSampleSize(data->symbolicSampleSize)) {
      return diagnostics::MisuseFromAudioThread(
          kInvalidArgument, "IPlugVST3::process",
          "bad argument: !IsSampleSize(data->symbolicSampleSize)");
    }
    if (data->numOutputs <= 0 || data->outputs == nullptr) return kResultOk;
    if (data->symbolicSampleSize == kSample32) {
      ProcessThroughEffect<float>(*data);
    } else {
      ProcessThroughEffect<double>(*data);
    }
    return kResultOk;
  } catch (...) {
    diagnostics::ReportFailureFromAudioThread("IPlugVST3::process", "exception swallowed");
    return kInternalError;
  }
}

// ---- IEditController ----

// The controller is the component: the component's state is read again so
// that a host which syncs only the controller (or restores only through it)
// gets the same settings.
tresult BRINDLE_VST3_API IPlugVST3::setComponentState(IBStream* state) { return ReadState(state); }

// Projects saved before the component kept state hold only this one: it stays
// the same 68 bytes.
tresult BRINDLE_VST3_API IPlugVST3::getControllerState(IBStream* state) {
  return WriteState(state);
}

tresult BRINDLE_VST3_API IPlugVST3::setControllerState(IBStream* state) {
  return ReadState(state);
}

// getState and getControllerState.
tresult IPlugVST3::WriteState(IBStream* state) {
  if (state == nullptr) {
    return diagnostics::Misuse(kInvalidArgument, "IPlugVST3::getState",
                               "bad argument: state == nullptr");
  }
  try {
    StateChunk chunk;
    if (plug_->Description().state_layout == StateLayout::kParameterCodec) {
      // The parameters and the bypass switch in one codec state.
      if (!plug_->SaveFullState(chunk)) return kResultFalse;
    } else {
      PluginLockGuard guard(plug_->StateLock());
      if (!plug_->SaveState(chunk) || chunk.Size() == 0) return kResultFalse;
      const int32_t bypass = plug_->Bypassed() ? 1 : 0;
      chunk.PutInt32(bypass);
    }
    return vst3stream::WriteAll(state, chunk.Data(), chunk.Size()) ? kResultOk : kResultFalse;
  } catch (...) {
    return diagnostics::Swallowed(kInternalError, "IPlugVST3::getControllerState");
  }
}

// setState, setControllerState and setComponentState.
tresult IPlugVST3::ReadState(IBStream* state) {
  if (state == nullptr) {
    return diagnostics::Misuse(kInvalidArgument, "IPlugVST3::setState",
                               "bad argument: state == nullptr");
  }
  try {
    return plug_->Description().state_layout == StateLayout::kParameterCodec
               ? ReadCodecState(state)
               : ReadParameterBlock(state);
  } catch (...) {
    return diagnostics::Swallowed(kInternalError, "IPlugVST3::setControllerState");
  }
}

tresult IPlugVST3::ReadParameterBlock(IBStream* state) {
  PluginLockGuard guard(plug_->StateLock());
  // The live values tell the expected size and stand in for whatever the
  // stream does not deliver.
  StateChunk chunk;
  plug_->SaveState(chunk);
  const int expected = chunk.Size();
  if (expected <= 0) return kResultFalse;
  StateChunk incoming;
  incoming.Resize(expected);
  const int delivered = vst3stream::ReadUpTo(state, incoming.Data(), expected);
  // Only whole values are taken: a value cut off by the end of the stream
  // keeps its live bytes instead of mixing old and new ones.
  const int whole = delivered - delivered % static_cast<int>(sizeof(double));
  std::memcpy(chunk.Data(), incoming.Data(), static_cast<size_t>(whole));
  // A value that is not a finite number: refused, nothing changes (the bypass
  // neither), and the host keeps what it stored.
  if (plug_->LoadState(chunk, 0) < 0) return kResultFalse;
  int32_t bypass = 0;
  unsigned char bytes[4] = {};
  if (delivered < expected || vst3stream::ReadUpTo(state, bytes, 4) != 4) return kResultFalse;
  bypass = static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) |
                                (static_cast<uint32_t>(bytes[1]) << 8) |
                                (static_cast<uint32_t>(bytes[2]) << 16) |
                                (static_cast<uint32_t>(bytes[3]) << 24));
  plug_->SetBypassed(bypass != 0);
  plug_->RefreshControls();
  return kResultOk;
}

tresult IPlugVST3::ReadCodecState(IBStream* state) {
  // The codec state delimits itself: its header, then as many pairs as it
  // says. Only that much is read, so that whatever a host keeps behind it in
  // the same stream stays where it is.
  StateChunk chunk;
  chunk.Resize(codec::kHeaderBytes);
  if (vst3stream::ReadUpTo(state, chunk.Data(), codec::kHeaderBytes) != codec::kHeaderBytes ||
      std::memcmp(chunk.Data(), codec::kMagic, sizeof codec::kMagic) != 0) {
    return kResultFalse;
  }
  const unsigned char* count_bytes = chunk.Data() + 8;
  const uint32_t count = static_cast<uint32_t>(count_bytes[0]) |
                         (static_cast<uint32_t>(count_bytes[1]) << 8) |
                         (static_cast<uint32_t>(count_bytes[2]) << 16) |
                         (static_cast<uint32_t>(count_bytes[3]) << 24);
  // A count no state of ours comes near: not read (nor allocated for).
  if (count > kMaxCodecPairs) return kResultFalse;
  const int pairs = static_cast<int>(count) * codec::kPairBytes;
  chunk.Resize(codec::kHeaderBytes + pairs);
  if (vst3stream::ReadUpTo(state, chunk.Data() + codec::kHeaderBytes, pairs) != pairs) {
    return kResultFalse;
  }
  // A state that is not whole, or of a newer major version, changes nothing. The
  // factory presets stay as they are: a host chooses them from the list.
  return plug_->LoadFullState(chunk, IPlugBase::CurrentSlot::kKeepsItsValues) ? kResultOk
                                                                               : kResultFalse;
}

int32 BRINDLE_VST3_API IPlugVST3::getParameterCount() {
  return vst3params::PublishedCount(*plug_);
}

tresult BRINDLE_VST3_API IPlugVST3::getParameterInfo(int32 paramIndex, ParameterInfo* info) {
  if (info == nullptr) {
    return diagnostics::Misuse(kInvalidArgument, "IPlugVST3::getParameterInfo",
                               "bad argument: info == nullptr");
  }
  try {
    // paramIndex is a position in the published list, below getParameterCount, and not a parameter
    // id as in the methods that follow.
    return vst3params::Describe(*plug_, paramIndex, info) ? kResultOk : kResultFalse;
  } catch (...) {
    return diagnostics::Swallowed(kInternalError, "IPlugVST3::getParameterInfo");
  }
}

tresult BRINDLE_VST3_API IPlugVST3::getParamStringByValue(ParamID id, ParamValue valueNormalized,
                                                          TChar* string) {
  if (string == nullptr) {
    return diagnostics::Misuse(kInvalidArgument, "IPlugVST3::getParamStringByValue",
                               "bad argument: string == nullptr");
  }
  try {
    const int index = vst3params::EffectIndex(*plug_, id);
    if (index < 0) return kResultFalse;
    // A list entry's text is the entry the value selects when a host sets it.
    const std::string text =
        vst3params::IsList(*plug_, index)
            ? plug_->ParameterAt(index)->FormatParamValue(
                  plug_->ParameterAt(index)->NormalizedToPlain(valueNormalized))
            : plug_->ParameterDisplayNormalized(index, valueNormalized);
    vst3text::CopyWide(text, string, kString128Units);
    return kResultOk;
  } catch (...) {
    return diagnostics::Swallowed(kInternalError, "IPlugVST3::getParamStringByValue");
  }
}

tresult BRINDLE_VST3_API IPlugVST3::getParamValueByString(ParamID id, TChar* string,
                                                          ParamValue* valueNormalized) {
  if (string == nullptr || valueNormalized == nullptr) {
    return diagnostics::Misuse(kInvalidArgument, "IPlugVST3::getParamValueByString",
                               "bad argument: string == nullptr || valueNormalized == nullptr");
  }
  try {
    const std::string text = vst3text::Narrow(string, kString128Units);
    if (id == vst3params::kBypassId) {
      // The match is exact and in lower case: "On" is refused.
      if (text == "off" || text == "on") {
        *valueNormalized = text == "on" ? 1.0 : 0.0;
        return kResultOk;
      }
      return kResultFalse;
    }
    if (id == vst3params::kPresetId) {
      double value = 0.0;
      // A preset is entered as a normalized number, not by its name: "0.25" gives 0.25, and "3" is
      // clamped to 1.0.
      if (!ParseNumber(text, &value)) return kResultFalse;
      *valueNormalized = std::clamp(value, 0.0, 1.0);
      return kResultOk;
    }
    const int index = vst3params::EffectIndex(*plug_, id);
    if (index < 0) return kResultFalse;
    const PlugParameter* parameter = plug_->ParameterAt(index);
    double plain = 0.0;
    // The text is read in the parameter's own units and then mapped to the normalized range.
    // *valueNormalized is written only on success, here as in the branches above.
    if (parameter == nullptr || !parameter->ParseText(text.c_str(), &plain)) return kResultFalse;
    *valueNormalized = parameter->PlainToNormalized(plain);
    return kResultOk;
  } catch (...) {
    return diagnostics::Swallowed(kInternalError, "IPlugVST3::getParamValueByString");
  }
}

ParamValue BRINDLE_VST3_API IPlugVST3::normalizedParamToPlain(ParamID id,
                                                              ParamValue valueNormalized) {
  try {
    if (id == vst3params::kBypassId) {
      if (std::isnan(valueNormalized)) return 0.0;
      return valueNormalized > 0.5 ? 1.0 : 0.0;
    }
    const int index = vst3params::EffectIndex(*plug_, id);
    // Without an effect parameter there is no range to map to, so the number passes through
    // unchanged, as it does in plainParamToNormalized.
    if (index < 0) return valueNormalized;
    // The same shaped mapping the value takes when a host sets it, so that this
    // and plainParamToNormalized are inverses.
    return plug_->ParameterAt(index)->NormalizedToPlain(valueNormalized);
  } catch (...) {
    return diagnostics::Swallowed(0.0, "IPlugVST3::normalizedParamToPlain");
  }
}

ParamValue BRINDLE_VST3_API IPlugVST3::plainParamToNormalized(ParamID id, ParamValue plainValue) {
  try {
    const int index = vst3params::EffectIndex(*plug_, id);
    if (index < 0) return plainValue;
    return plug_->ParameterAt(index)->PlainToNormalized(plainValue);
  } catch (...) {
    return diagnostics::Swallowed(0.0, "IPlugVST3::plainParamToNormalized");
  }
}

ParamValue BRINDLE_VST3_API IPlugVST3::getParamNormalized(ParamID id) {
  try {
    if (id == vst3params::kBypassId) {
      return plug_->Bypassed() ? 1.0 : 0.0;
    }
    const int index = vst3params::EffectIndex(*plug_, id);
    // An id that is neither bypass nor an effect parameter reads as 0.0, since this call has no
    // way to return an error.
    return index >= 0 ? plug_->GetParameterNormalized(index) : 0.0;
  } catch (...) {
    return diagnostics::Swallowed(0.0, "IPlugVST3::getParamNormalized");
  }
}

tresult BRINDLE_VST3_API IPlugVST3::setParamNormalized(ParamID id, ParamValue value) {
  try {
    if (id == vst3params::kPresetId) return SelectPresetFromController(value);
    const int index = vst3params::EffectIndex(*plug_, id);
    if (index < 0) return kResultFalse;
    return vst3params::StoreValueOnly(*plug_, index, value) ? kResultOk : kResultFalse;
  } catch (...) {
    return diagnostics::Swallowed(kInternalError, "IPlugVST3::setParamNormalized");
  }
}

// The controller's thread (the host's interface thread). Ardour chooses a preset
// by setting the Preset parameter here, then sends the same value with a block:
// the preset is applied here, and each value it changed reaches the host as an
// edit (begin, perform, end), which Ardour records as its own. Not through
// restartComponent: Ardour holds a lock across this call that its
// restartComponent waits for. The block's selection later finds the values in
// place and reports them once more through the output changes.
tresult IPlugVST3::SelectPresetFromController(ParamValue value) {
  const int preset = vst3params::PresetForValue(*plug_, value);
  if (preset < 0) return kResultFalse;
  const ParameterSnapshot before(*plug_);
  if (!plug_->SelectPreset(preset)) return kResultFalse;
  before.ForEachChanged([this](int index, double normalized) {
    BeginEdit(index);
    PerformEdit(index, normalized);
    EndEdit(index);
  });
  return kResultOk;
}

tresult BRINDLE_VST3_API IPlugVST3::setComponentHandler(IComponentHandler* handler) {
  try {
    if (handler == handler_) return kResultOk;
    // The new handler is referenced before the old one is let go, in case the old one held the
    // last reference to it. Null is allowed and leaves no handler, and the edit methods then do
    // nothing.
    if (handler != nullptr) handler->addRef();
    if (handler_ != nullptr) handler_->release();
    handler_ = handler;
    return kResultOk;
  } catch (...) {
    return diagnostics::Swallowed(kInternalError, "IPlugVST3::setComponentHandler");
  }
}

IPlugView* BRINDLE_VST3_API IPlugVST3::createView(FIDString name) {
  try {
    if (name == nullptr || std::strcmp(name, kEditorViewType) != 0) return nullptr;
    // The host asks for the editor: it is made now, the first time.
    if (!plug_->HasEditor() || plug_->Editor() == nullptr) return nullptr;
    // Each successful call makes a new view, which the host owns and gives back with release.
    return new Vst3View(*this);
  } catch (...) {
    return diagnostics::Swallowed(nullptr, "IPlugVST3::createView");
  }
}

// ---- IUnitInfo ----

int32 BRINDLE_VST3_API IPlugVST3::getUnitCount() { return 1; }

tresult BRINDLE_VST3_API IPlugVST3::getUnitInfo(int32 unitIndex, UnitInfo* info) {
  if (info == nullptr) {
    return diagnostics::Misuse(kInvalidArgument, "IPlugVST3::getUnitInfo",
                               "bad argument: info == nullptr");
  }
  // Index 0 is the root unit, the only one getUnitCount announces.
  if (unitIndex != 0) return kResultFalse;
  try {
    std::memset(info, 0, sizeof *info);
    info->id = kRootUnitId;
    info->parentUnitId = kNoParentUnitId;
    vst3text::CopyWide("Root Unit", info->name, kString128Units);
    // Ties the unit to its presets: a host looks for this id among the lists that
    // getProgramListInfo describes.
    info->programListId = vst3params::RootUnitProgramList(*plug_);
    return kResultOk;
  } catch (...) {
    return diagnostics::Swallowed(kInternalError, "IPlugVST3::getUnitInfo");
  }
}

int32 BRINDLE_VST3_API IPlugVST3::getProgramListCount() {
  return vst3params::ProgramListCount(*plug_);
}

tresult BRINDLE_VST3_API IPlugVST3::getProgramListInfo(int32 listIndex, ProgramListInfo* info) {
  if (info == nullptr) {
    return diagnostics::Misuse(kInvalidArgument, "IPlugVST3::getProgramListInfo",
                               "bad argument: info == nullptr");
  }
  // Any index accepted here describes the same preset list, so the code below holds only while the
  // count is at most 1.
  if (listIndex < 0 || listIndex >= vst3params::ProgramListCount(*plug_)) return kResultFalse;
  try {
    std::memset(info, 0, sizeof *info);
    info->id = vst3params::kFactoryPresetListId;
    vst3text::CopyWide("Factory Presets", info->name, kString128Units);
    // Sets the range of indexes a host then passes to getProgramName.
    info->programCount = plug_->PresetCount();
    return kResultOk;
  } catch (...) {
    return diagnostics::Swallowed(kInternalError, "IPlugVST3::getProgramListInfo");
  }
}

tresult BRINDLE_VST3_API IPlugVST3::getProgramName(ProgramListID listId, int32 programIndex,
                                                   TChar* name) {
  if (name == nullptr) {
    return diagnostics::Misuse(kInvalidArgument, "IPlugVST3::getProgramName",
                               "bad argument: name == nullptr");
  }
  if (listId != vst3params::kFactoryPresetListId) return kResultFalse;
  try {
    // Held until the name has been copied, so the slot cannot change under another holder of the
    // state lock in the meantime.
    PluginLockGuard guard(plug_->StateLock());
    const PresetSlot* slot = plug_->PresetAt(programIndex);
    // An index without a slot gives an empty name and kResultOk, not an error.
    vst3text::CopyWide(slot != nullptr ? slot->name : std::string(), name, kString128Units);
    return kResultOk;
  } catch (...) {
    return diagnostics::Swallowed(kInternalError, "IPlugVST3::getProgramName");
  }
}

tresult BRINDLE_VST3_API IPlugVST3::getProgramInfo(ProgramListID /*listId*/,
                                                   int32 /*programIndex*/,
                                                   CString /*attributeId*/,
                                                   TChar* /*attributeValue*/) {
  return kNotImplemented;
}

tresult BRINDLE_VST3_API IPlugVST3::hasProgramPitchNames(ProgramListID /*listId*/,
                                                         int32 /*programIndex*/) {
  return kNotImplemented;
}

tresult BRINDLE_VST3_API IPlugVST3::getProgramPitchName(ProgramListID /*listId*/,
                                                        int32 /*programIndex*/,
                                                        int16 /*midiPitch*/, TChar* /*name*/) {
  return kNotImplemented;
}

// There is a single unit, so the selection is fixed and selectUnit has nothing to change.
UnitID BRINDLE_VST3_API IPlugVST3::getSelectedUnit() { return kRootUnitId; }

tresult BRINDLE_VST3_API IPlugVST3::selectUnit(UnitID /*unitId*/) { return kNotImplemented; }

tresult BRINDLE_VST3_API IPlugVST3::getUnitByBus(MediaType /*type*/, BusDirection /*dir*/,
                                                 int32 /*busIndex*/, int32 /*channel*/,
                                                 UnitID* /*unitId*/) {
  return kNotImplemented;
}

tresult BRINDLE_VST3_API IPlugVST3::setUnitProgramData(int32 /*listOrUnitId*/,
                                                       int32 /*programIndex*/,
                                                       IBStream* /*data*/) {
  return kNotImplemented;
}

// ---- HostSeam ----

void IPlugVST3::BeginEdit(int parameter_index) {
  try {
    if (handler_ != nullptr && plug_->ParameterAt(parameter_index) != nullptr) {
      handler_->beginEdit(vst3params::EffectId(*plug_, parameter_index));
    }
  } catch (...) {
    diagnostics::ReportCurrentException("IPlugVST3::BeginEdit");
  }
}

void IPlugVST3::PerformEdit(int parameter_index, double normalized) {
  try {
    if (handler_ != nullptr && plug_->ParameterAt(parameter_index) != nullptr) {
      handler_->performEdit(vst3params::EffectId(*plug_, parameter_index), normalized);
    }
  } catch (...) {
    diagnostics::ReportCurrentException("IPlugVST3::PerformEdit");
  }
}

void IPlugVST3::EndEdit(int parameter_index) {
  try {
    if (handler_ != nullptr && plug_->ParameterAt(parameter_index) != nullptr) {
      handler_->endEdit(vst3params::EffectId(*plug_, parameter_index));
    }
  } catch (...) {
    diagnostics::ReportCurrentException("IPlugVST3::EndEdit");
  }
}

}  // namespace plug

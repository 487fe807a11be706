/*
 * Creates a plug-in instance from a loaded module and takes it through setup, blocks, state and
 * teardown. Vst3Module hands out a component, Vst3Instance asks it for its processor and
 * controller, and each block turns flat channel arrays into bus records on the stack for one
 * process call. Parameter changes travel beside the audio in a ParameterChanges that the caller
 * fills before a block and clears after it. State passes through a MemoryStream in both
 * directions. Setup comes before the first block, because it also activates the component.
 * EditorFrame stands apart: it collects a view's timers and descriptors and fires them from
 * RunOnce.
 */
#pragma once

// The VST3 test host as a session drives it (the torture suites and the
// audit): the bundle loaded by the VST3 test host's loader (Vst3TestModule.h),
// instances created through the factory and driven through IComponent,
// IAudioProcessor and IEditController as a host does. Nothing in the processing
// path allocates, so allocation audits see only the plug-in's own.

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "framework/plug/PluginDescription.h"
#include "host/vst3/Vst3Abi.h"
#include "tests/hosts/vst3/Vst3TestModule.h"

namespace testhost {

using namespace vst3;

// Host objects here live on the stack or in fixtures: counting references is moot.
#define TESTHOST_NO_REFCOUNT                                   \
  uint32 BRINDLE_VST3_API addRef() override { return 1; }     \
  uint32 BRINDLE_VST3_API release() override { return 1; }

// The context given to the component's initialize. Vst3Instance holds it as a member, so it is
// still alive while the destructor terminates and releases the plug-in.
class HostApplication : public IHostApplication {
 public:
  tresult BRINDLE_VST3_API queryInterface(const TUID iid, void** obj) override {
    // The base interface and the own one share one address here. A mismatch nulls the result, so a
    // caller that ignores the code is not left with a stale pointer.
    if (FUnknown::iid.Matches(iid) || IHostApplication::iid.Matches(iid)) {
      *obj = this;
      return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
  }
  TESTHOST_NO_REFCOUNT
  tresult BRINDLE_VST3_API getName(TChar* name) override {
    const char* text = "Brindle test host";
    // The zero is copied before the loop ends, so the caller's buffer needs 18 elements: 17
    // characters and the terminator.
    for (int i = 0;; ++i) {
      name[i] = static_cast<TChar>(text[i]);
      if (text[i] == 0) break;
    }
    return kResultOk;
  }
  tresult BRINDLE_VST3_API createInstance(TUID, TUID, void** obj) override {
    *obj = nullptr;
    // The plug-in has to manage without objects created by the host.
    return kNotImplemented;
  }
};

// A byte stream over a vector. `max_chunk` caps each read (a host stream may
// deliver less than asked); `fail_after` makes reads past that many bytes fail.
class MemoryStream : public IBStream {
 public:
  MemoryStream() = default;
  // Starts at position 0, so the bytes can be read without a Rewind.
  explicit MemoryStream(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

  tresult BRINDLE_VST3_API queryInterface(const TUID iid, void** obj) override {
    if (FUnknown::iid.Matches(iid) || IBStream::iid.Matches(iid)) {
      *obj = this;
      return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
  }
  TESTHOST_NO_REFCOUNT
  tresult BRINDLE_VST3_API read(void* buffer, int32 numBytes, int32* numBytesRead) override {
    // Zeroed ahead of the checks, so that a failing read also reports no bytes.
    if (numBytesRead != nullptr) *numBytesRead = 0;
    if (numBytes < 0 || (buffer == nullptr && numBytes > 0)) return kInvalidArgument;
    // Has to precede the subtraction from fail_after below, which would wrap around for a position
    // past the limit.
    if (position_ >= fail_after) return kResultFalse;
    // The position never exceeds the size, so this cannot wrap. With 10 bytes, position 6 and 8
    // asked for, 4 are left; a max_chunk of 3 makes that 3, and a fail_after of 8 makes it 2. The
    // next read, at 8, then fails.
    size_t n = std::min<size_t>(static_cast<size_t>(numBytes), bytes_.size() - position_);
    n = std::min(n, max_chunk);
    n = std::min(n, fail_after - position_);
    // At the end of the bytes n is 0: the read succeeds with a count of zero, and the buffer,
    // which may be null for an empty request, is not touched.
    if (n > 0) std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    if (numBytesRead != nullptr) *numBytesRead = static_cast<int32>(n);
    return kResultOk;
  }
  tresult BRINDLE_VST3_API write(void* buffer, int32 numBytes, int32* numBytesWritten) override {
    if (numBytesWritten != nullptr) *numBytesWritten = 0;
    if (numBytes < 0 || (buffer == nullptr && numBytes > 0)) return kInvalidArgument;
    const auto* p = static_cast<const uint8_t*>(buffer);
    // Overwrites in place and grows only by what passes the end: 5 bytes written at position 8 of
    // 10 leave 13 bytes and the position at 13.
    if (position_ + numBytes > bytes_.size()) bytes_.resize(position_ + numBytes);
    if (numBytes > 0) std::memcpy(bytes_.data() + position_, p, static_cast<size_t>(numBytes));
    position_ += static_cast<size_t>(numBytes);
    if (numBytesWritten != nullptr) *numBytesWritten = numBytes;
    return kResultOk;
  }
  tresult BRINDLE_VST3_API seek(int64 pos, int32 mode, int64* result) override {
    // Mode 0 counts from the start, 1 from the current position, and other values from the end:
    // with 10 bytes, -4 from the end gives 6.
    int64 base = mode == 0 ? 0 : mode == 1 ? static_cast<int64>(position_)
                                           : static_cast<int64>(bytes_.size());
    const int64 target = base + pos;
    // The end itself is a valid target. A refused seek leaves the position alone, which keeps it
    // within the size as read relies on.
    if (target < 0 || target > static_cast<int64>(bytes_.size())) return kInvalidArgument;
    position_ = static_cast<size_t>(target);
    if (result != nullptr) *result = target;
    return kResultOk;
  }
  tresult BRINDLE_VST3_API tell(int64* pos) override {
    if (pos == nullptr) return kInvalidArgument;
    *pos = static_cast<int64>(position_);
    return kResultOk;
  }

  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  // Needed before reading back what was just written, since writing leaves the position at the
  // end.
  void Rewind() { position_ = 0; }

  // SIZE_MAX switches a limit off, as no vector gets that long.
  size_t max_chunk = SIZE_MAX;
  // Compared with the position, not with a running total: after a Rewind the bytes before the
  // limit can be read again.
  size_t fail_after = SIZE_MAX;

 private:
  std::vector<uint8_t> bytes_;
  // Shared by reads and writes; stays between 0 and the size of the bytes.
  size_t position_ = 0;
};

// One parameter's points within a block (fixed capacity: nothing allocates).
class ValueQueue : public IParamValueQueue {
 public:
  tresult BRINDLE_VST3_API queryInterface(const TUID iid, void** obj) override {
    if (FUnknown::iid.Matches(iid) || IParamValueQueue::iid.Matches(iid)) {
      *obj = this;
      return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
  }
  TESTHOST_NO_REFCOUNT
  ParamID BRINDLE_VST3_API getParameterId() override { return id; }
  int32 BRINDLE_VST3_API getPointCount() override { return count; }
  tresult BRINDLE_VST3_API getPoint(int32 index, int32* offset, ParamValue* value) override {
    // A refused call leaves both outputs as they were.
    if (index < 0 || index >= count || offset == nullptr || value == nullptr) return kResultFalse;
    *offset = offsets[index];
    *value = values[index];
    return kResultOk;
  }
  tresult BRINDLE_VST3_API addPoint(int32 offset, ParamValue value, int32* index) override {
    // A full queue keeps its eight points and refuses the new one.
    if (count >= kCapacity) return kResultFalse;
    // Points stay in the order of the calls and are not sorted: adding offset 64 and then 0 leaves
    // 64 first.
    offsets[count] = offset;
    values[count] = value;
    if (index != nullptr) *index = count;
    ++count;
    return kResultOk;
  }

  static constexpr int kCapacity = 8;
  // Public because ParameterChanges sets the ID and the count directly when it takes a slot into
  // use.
  ParamID id = 0;
  int32 count = 0;
  int32 offsets[kCapacity] = {};
  ParamValue values[kCapacity] = {};
};

// The changes for one block, with at most one queue per parameter ID. The queues are a member
// array, so a pointer to one stays valid while others are added; after Clear the same slots are
// handed out again.
class ParameterChanges : public IParameterChanges {
 public:
  tresult BRINDLE_VST3_API queryInterface(const TUID iid, void** obj) override {
    if (FUnknown::iid.Matches(iid) || IParameterChanges::iid.Matches(iid)) {
      *obj = this;
      return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
  }
  TESTHOST_NO_REFCOUNT
  int32 BRINDLE_VST3_API getParameterCount() override { return count; }
  IParamValueQueue* BRINDLE_VST3_API getParameterData(int32 index) override {
    return index >= 0 && index < count ? &queues[index] : nullptr;
  }
  IParamValueQueue* BRINDLE_VST3_API addParameterData(const ParamID* id, int32* index) override {
    if (id == nullptr) return nullptr;
    // An ID that already has a queue gets it back, so repeated changes to one parameter become
    // further points in it. This search comes before the capacity check, so known IDs still work
    // when all 16 slots are taken.
    for (int32 i = 0; i < count; ++i) {
      if (queues[i].id == *id) {
        if (index != nullptr) *index = i;
        return &queues[i];
      }
    }
    if (count >= kCapacity) return nullptr;
    queues[count].id = *id;
    // Clear resets only the outer count, so a reused slot still carries the point count of an
    // earlier block. Without this line those old points would show up again.
    queues[count].count = 0;
    if (index != nullptr) *index = count;
    return &queues[count++];
  }

  void Clear() { count = 0; }
  void Add(ParamID id, int32 offset, ParamValue value) {
    // With no free slot for a new ID, or with eight points already queued for this one, the change
    // is dropped and the caller is not told.
    IParamValueQueue* queue = addParameterData(&id, nullptr);
    if (queue != nullptr) queue->addPoint(offset, value, nullptr);
  }

  static constexpr int kCapacity = 16;
  int32 count = 0;
  ValueQueue queues[kCapacity];
};

// The module, loaded by the VST3 test host's loader (Vst3TestModule.h) and
// kept loaded: instances' rebuild threads and the factory are the module's.
class Vst3Module {
 public:
  // Throws unless the module loads and its factory describes a class at index 0, so a constructed
  // Vst3Module has a default class to create.
  explicit Vst3Module(const std::string& bundle_path) : module_(bundle_path) {
    module_.KeepLoaded();
    if (!module_.Loaded()) throw std::runtime_error("VST3 module: " + module_.Error());
    PClassInfo info{};
    if (module_.Factory()->getClassInfo(0, &info) != kResultOk) {
      throw std::runtime_error("no class");
    }
    // Copied as 16 raw bytes because the info record is local; the ID has no terminator and is not
    // a string.
    std::memcpy(first_cid_, info.cid, sizeof first_cid_);
  }
  Vst3Module(const Vst3Module&) = delete;
  Vst3Module& operator=(const Vst3Module&) = delete;

  // An instance of the class with these 16 ID bytes (the factory's first class
  // when null), or null.
  IComponent* CreateComponent(const char* cid = nullptr) {
    // The reference that createInstance returns passes to the caller, who has to release it.
    void* obj = nullptr;
    if (module_.Factory()->createInstance(cid != nullptr ? cid : first_cid_,
                                          IComponent::iid.data(), &obj) != kResultOk) {
      return nullptr;
    }
    return static_cast<IComponent*>(obj);
  }

 private:
  vst3test::Vst3TestModule module_;
  char first_cid_[16] = {};
};

// The class ID the module publishes for `plugin` on this platform.
inline Uid ClassIdOf(const plug::PluginDescription& plugin) {
  const std::uint32_t* words = plugin.identity.vst3_class_id;
  return MakeUid(words[0], words[1], words[2], words[3]);
}

// Takes a normalized value. Vst3Effect sends the middle of a preset's interval: preset 2 of 5 goes
// out as 2.5 / 5 = 0.5.
constexpr ParamID kPresetParameter = 0x70727374;
// Vst3Effect sends 1.0 to bypass and 0.0 to process again.
constexpr ParamID kBypassParameter = 0x62706173;

// One plug-in object and the three interfaces used on it. The constructor either obtains all three
// and initializes the component or throws, so the methods use the pointers without checking them.
class Vst3Instance {
 public:
  // An instance of the module's first class: one mono input bus, one stereo output bus.
  explicit Vst3Instance(Vst3Module& module) : Vst3Instance(module, nullptr, {1}, {2}) {}
  // An instance of `plugin`'s class, its buses as its description has them.
  Vst3Instance(Vst3Module& module, const plug::PluginDescription& plugin)
      : Vst3Instance(module, ClassIdOf(plugin).data(), BusWidths(plugin.inputs),
                     BusWidths(plugin.outputs)) {}
  // Runs the start-up backwards: stop and deactivate, terminate, then give back the references.
  // Each of the three pointers holds one of its own, from createInstance or queryInterface.
  ~Vst3Instance() {
    if (active_) Deactivate();
    component->terminate();
    controller->release();
    processor->release();
    component->release();
  }
  Vst3Instance(const Vst3Instance&) = delete;
  Vst3Instance& operator=(const Vst3Instance&) = delete;

  // Processing setup then activation, as hosts do on every rate change.
  bool Setup(double rate, int32 max_block, bool doubles) {
    // VST3 allows setupProcessing only on an inactive component, so a repeated Setup has to
    // deactivate first. If the new setup is refused, the instance stays inactive.
    if (active_) Deactivate();
    ProcessSetup setup{process_mode_, doubles ? kSample64 : kSample32, max_block, rate};
    doubles_ = doubles;
    if (processor->setupProcessing(&setup) != kResultOk) return false;
    // Activation precedes setProcessing; Deactivate undoes the two in the opposite order.
    component->setActive(1);
    processor->setProcessing(1);
    active_ = true;
    return true;
  }
  // The mode the next setup and every block say (kRealtime, kOffline).
  void SetProcessMode(int32 mode) { process_mode_ = mode; }
  void Deactivate() {
    processor->setProcessing(0);
    component->setActive(0);
    active_ = false;
  }

  // One block over every bus: one array per channel of each direction, bus
  // after bus (arrays may be shared between an input and an output). Nothing allocates.
  tresult ProcessChannels64(double* const* inputs, double* const* outputs, int32 frames,
                            ParameterChanges* changes) {
    // The size constant has to agree with the pointer type, because the plug-in uses it to choose
    // between the 32-bit and 64-bit channel pointers.
    return RunBuses(inputs, outputs, frames, kSample64, changes);
  }
  tresult ProcessChannels32(float* const* inputs, float* const* outputs, int32 frames,
                            ParameterChanges* changes) {
    return RunBuses(inputs, outputs, frames, kSample32, changes);
  }
  // The first class's one input and two outputs.
  tresult Process64(double* input, double* out0, double* out1, int32 frames,
                    ParameterChanges* changes) {
    // The pointer arrays live on this stack frame, which is long enough because process finishes
    // before the return.
    double* ins[] = {input};
    double* outs[] = {out0, out1};
    return ProcessChannels64(ins, outs, frames, changes);
  }
  tresult Process32(float* input, float* out0, float* out1, int32 frames,
                    ParameterChanges* changes) {
    float* ins[] = {input};
    float* outs[] = {out0, out1};
    return ProcessChannels32(ins, outs, frames, changes);
  }

  std::vector<uint8_t> GetState() {
    // An empty result means that the controller refused or that it wrote nothing.
    MemoryStream stream;
    if (controller->getControllerState(&stream) != kResultOk) return {};
    return stream.Bytes();
  }
  // Reads from the stream's current position. Passing a stream instead of bytes lets a test set
  // max_chunk or fail_after first.
  tresult SetState(MemoryStream& stream) { return controller->setControllerState(&stream); }
  tresult SetState(const std::vector<uint8_t>& bytes) {
    MemoryStream stream(bytes);
    return SetState(stream);
  }

  IComponent* component = nullptr;
  IAudioProcessor* processor = nullptr;
  IEditController* controller = nullptr;

 private:
  // Sizes the bus records that RunBuses keeps on the stack, which spares a block any allocation.
  static constexpr int kMaxBuses = 4;
  struct Widths {
    int32 count = 0;
    int32 channels[kMaxBuses] = {};
  };
  static Widths BusWidths(plug::Table<plug::BusDescription> buses) {
    Widths widths;
    for (const plug::BusDescription& bus : buses) {
      // The check keeps the index inside the array: buses after the fourth are not recorded.
      if (widths.count < kMaxBuses) widths.channels[widths.count++] = bus.channels.size();
    }
    return widths;
  }
  // The processor and the controller are queried from the component itself, so the class has to
  // implement all three interfaces in one object.
  Vst3Instance(Vst3Module& module, const char* cid, Widths inputs, Widths outputs)
      : inputs_(inputs), outputs_(outputs) {
    component = module.CreateComponent(cid);
    if (component == nullptr) throw std::runtime_error("createInstance failed");
    void* obj = nullptr;
    if (component->queryInterface(IAudioProcessor::iid.data(), &obj) != kResultOk)
      throw std::runtime_error("no IAudioProcessor");
    processor = static_cast<IAudioProcessor*>(obj);
    if (component->queryInterface(IEditController::iid.data(), &obj) != kResultOk)
      throw std::runtime_error("no IEditController");
    controller = static_cast<IEditController*>(obj);
    // The plug-in receives the address of a member, which is one reason an instance must not be
    // copied.
    if (component->initialize(&application_) != kResultOk)
      throw std::runtime_error("initialize failed");
  }
  template <typename Sample>
  tresult RunBuses(Sample* const* inputs, Sample* const* outputs, int32 frames, int32 size,
                   ParameterChanges* changes) {
    // Zeroed so that fields not set below, such as the silence flags, reach the plug-in as 0.
    AudioBusBuffers in[kMaxBuses] = {};
    AudioBusBuffers out[kMaxBuses] = {};
    Lay(in, inputs_, inputs);
    Lay(out, outputs_, outputs);
    ProcessData data{};
    data.processMode = process_mode_;
    data.symbolicSampleSize = size;
    data.numSamples = frames;
    data.numInputs = inputs_.count;
    data.numOutputs = outputs_.count;
    data.inputs = in;
    data.outputs = out;
    data.inputParameterChanges = changes;
    return processor->process(&data);
  }
  // Splits the flat channel list into buses without copying samples. For widths 2 and 1, the first
  // bus points at entry 0 and the second at entry 2, so the caller has to supply three arrays.
  template <typename Sample>
  static void Lay(AudioBusBuffers* buses, const Widths& widths, Sample* const* channels) {
    int32 first = 0;
    for (int32 b = 0; b < widths.count; ++b) {
      buses[b].numChannels = widths.channels[b];
      if constexpr (sizeof(Sample) == sizeof(float)) {
        // Only the constness of the pointer array is cast away, as the interface wants a plain
        // pointer to it.
        buses[b].channelBuffers32 = const_cast<Sample**>(channels + first);
      } else {
        buses[b].channelBuffers64 = const_cast<Sample**>(channels + first);
      }
      first += widths.channels[b];
    }
  }

  HostApplication application_;
  Widths inputs_;
  Widths outputs_;
  bool active_ = false;
  bool doubles_ = true;
  int32 process_mode_ = kRealtime;
};

}  // namespace testhost

namespace testhost {

// A host's editor frame with a Linux run loop: timers and window descriptors are
// served when the test calls RunOnce on its user-interface thread.
class EditorFrame : public IPlugFrame, public linux_ui::IRunLoop {
 public:
  tresult BRINDLE_VST3_API queryInterface(const TUID iid, void** obj) override {
    // There are two interface bases, each with its own FUnknown, so the cast has to name one. The
    // base interface is answered through IPlugFrame.
    if (FUnknown::iid.Matches(iid) || IPlugFrame::iid.Matches(iid)) {
      *obj = static_cast<IPlugFrame*>(this);
      return kResultOk;
    }
    // A VST3 view on Linux finds the run loop by querying its frame for this interface.
    if (linux_ui::IRunLoop::iid.Matches(iid)) {
      *obj = static_cast<linux_ui::IRunLoop*>(this);
      return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
  }
  TESTHOST_NO_REFCOUNT
  tresult BRINDLE_VST3_API resizeView(IPlugView*, ViewRect*) override { return kResultFalse; }
  tresult BRINDLE_VST3_API registerEventHandler(linux_ui::IEventHandler* handler,
                                                linux_ui::FileDescriptor fd) override {
    // One handler may watch several descriptors; each registration is an entry of its own.
    handlers_.push_back({handler, fd});
    return kResultOk;
  }
  tresult BRINDLE_VST3_API unregisterEventHandler(linux_ui::IEventHandler* handler) override {
    // Removes all of the handler's entries, whatever their descriptors. An unknown handler still
    // gets kResultOk.
    for (auto it = handlers_.begin(); it != handlers_.end();)
      it = it->first == handler ? handlers_.erase(it) : it + 1;
    return kResultOk;
  }
  tresult BRINDLE_VST3_API registerTimer(linux_ui::ITimerHandler* handler,
                                         linux_ui::TimerInterval) override {
    // The interval is ignored: a timer fires once per RunOnce however much time has passed.
    timers_.push_back(handler);
    return kResultOk;
  }
  tresult BRINDLE_VST3_API unregisterTimer(linux_ui::ITimerHandler* handler) override {
    for (auto it = timers_.begin(); it != timers_.end();) it = *it == handler ? timers_.erase(it) : it + 1;
    return kResultOk;
  }
  void RunOnce() {
    // Walks a copy, because a callback may register or unregister and so change the vector during
    // the loop. The descriptor list is copied after the timers ran, so a handler registered by a
    // timer is served in the same pass.
    for (auto* timer : std::vector<linux_ui::ITimerHandler*>(timers_)) timer->onTimer();
    // Descriptors are not polled: each is reported as ready, so a handler may be called with
    // nothing to read.
    for (auto [handler, fd] : std::vector<std::pair<linux_ui::IEventHandler*, int>>(handlers_))
      handler->onFDIsSet(fd);
  }
  // True again once a view has unregistered all it registered, which a test can check after
  // closing it.
  bool Empty() const { return timers_.empty() && handlers_.empty(); }

 private:
  std::vector<linux_ui::ITimerHandler*> timers_;
  std::vector<std::pair<linux_ui::IEventHandler*, int>> handlers_;
};

}  // namespace testhost

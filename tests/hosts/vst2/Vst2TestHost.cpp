/*
 * Drives a VST2 effect through its record of function pointers and plays the host for it. Dispatch
 * carries calls into the plug-in, while the static Callback receives the plug-in's own calls,
 * finds the instance they belong to and hands them to Answer, which logs them and replies. The log
 * is guarded by a mutex, so it can be read while the plug-in calls from another thread.
 */
#include "tests/hosts/vst2/Vst2TestHost.h"

#include <cstring>

namespace vst2test {

namespace {

// The instance whose entry call is running on this thread: calls made before
// the host has stored its pointer in the record find their host here.
thread_local Vst2Instance* creating = nullptr;

// Filler for text buffers. A byte that the plug-in writes with this same value counts as
// untouched.
constexpr unsigned char kMarker = 0x7F;

}  // namespace

Vst2Module& BrindleModule() {
  // Kept loaded until the process ends, so that sanitizer reports can still
  // name the module's code (unloading has a test of its own).
  static Vst2Module* module = new Vst2Module(BRINDLE_VST2_MODULE);
  return *module;
}

Vst2Instance::Vst2Instance(vst2::EntryProc entry, bool with_callback) {
  // A null entry leaves the record null, so Valid() answers false instead of crashing here.
  if (entry == nullptr) return;
  // The plug-in may call the host from inside its entry, before there is a record to hold our
  // pointer.
  creating = this;
  record_ = entry(with_callback ? &Callback : nullptr);
  creating = nullptr;
  // The field reserved for the host carries our pointer, as Ardour and Carla do.
  if (record_ != nullptr) record_->host_reserved1 = reinterpret_cast<intptr_t>(this);
}

Vst2Instance::~Vst2Instance() { Close(); }

void Vst2Instance::Close() {
  if (record_ == nullptr) return;
  record_->dispatcher(record_, vst2::op::kClose, 0, 0, nullptr, 0.0f);
  // Forgetting the record makes a second Close, such as the destructor's, do nothing.
  record_ = nullptr;
}

intptr_t Vst2Instance::Dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                float opt) {
  return record_->dispatcher(record_, opcode, index, value, ptr, opt);
}

std::string Vst2Instance::Text(int32_t opcode, int32_t index, int buffer_size, int* written,
                               intptr_t* answer, intptr_t value, float opt) {
  // The 64 spare bytes catch overruns: for a size of 256 the buffer holds 320, and a `written`
  // above 256 shows the plug-in went past its limit.
  std::vector<unsigned char> buffer(static_cast<size_t>(buffer_size) + 64, kMarker);
  const intptr_t result = Dispatch(opcode, index, value, buffer.data(), opt);
  if (answer != nullptr) *answer = result;
  int touched = 0;
  // Takes the last changed byte, so "abc" with its NUL gives 4; untouched gaps before that byte
  // are counted too.
  for (size_t i = 0; i < buffer.size(); ++i) {
    if (buffer[i] != kMarker) touched = static_cast<int>(i) + 1;
  }
  if (written != nullptr) *written = touched;
  // Bounded, because a plug-in that writes no NUL would otherwise send the search past the buffer.
  const size_t length = strnlen(reinterpret_cast<const char*>(buffer.data()), buffer.size());
  return std::string(reinterpret_cast<const char*>(buffer.data()), length);
}

void Vst2Instance::Start(float sample_rate, int block_size) {
  Dispatch(vst2::op::kOpen);
  Dispatch(vst2::op::kSetSampleRate, 0, 0, nullptr, sample_rate);
  Dispatch(vst2::op::kSetBlockSize, 0, block_size);
  Dispatch(vst2::op::kMainsChanged, 0, 1);
}

std::vector<HostCall> Vst2Instance::Calls() const {
  std::lock_guard<std::mutex> guard(calls_mutex_);
  // Returns a copy, so callers can walk it without holding the lock.
  return calls_;
}

void Vst2Instance::ClearCalls() {
  std::lock_guard<std::mutex> guard(calls_mutex_);
  calls_.clear();
}

std::vector<HostCall> Vst2Instance::CallsWithOpcode(int32_t opcode) const {
  std::vector<HostCall> matching;
  for (const HostCall& call : Calls()) {
    if (call.opcode == opcode) matching.push_back(call);
  }
  return matching;
}

intptr_t Vst2Instance::Callback(vst2::EffectRecord* effect, int32_t opcode, int32_t index,
                                intptr_t value, void* ptr, float opt) {
  Vst2Instance* self = nullptr;
  // The record's own pointer comes first; the thread's `creating` serves calls made during the
  // entry.
  if (effect != nullptr && effect->host_reserved1 != 0)
    self = reinterpret_cast<Vst2Instance*>(effect->host_reserved1);
  else
    self = creating;
  if (self == nullptr) return 0;
  return self->Answer(effect, opcode, index, value, ptr, opt);
}

intptr_t Vst2Instance::Answer(vst2::EffectRecord* effect, int32_t opcode, int32_t index,
                              intptr_t value, void* ptr, float opt) {
  HostCall call{effect, opcode, index, value, opt, {}};
  if (opcode == vst2::host_op::kProcessEvents && ptr != nullptr) {
    const auto* list = static_cast<const vst2::Events*>(ptr);
    for (int32_t i = 0; i < list->num_events; ++i) {
      // Copied now, since the event list belongs to the plug-in and may be gone after this call.
      if (list->events[i] != nullptr)
        call.midi.push_back(*reinterpret_cast<const vst2::MidiEvent*>(list->events[i]));
    }
  }
  {
    std::lock_guard<std::mutex> guard(calls_mutex_);
    calls_.push_back(call);
  }
  switch (opcode) {
    case vst2::host_op::kVersion:
      return host_version;
    case vst2::host_op::kGetProductString:
      if (ptr != nullptr) {
        // At most 63 characters plus the NUL; strncpy adds none when the name fills the space.
        std::strncpy(static_cast<char*>(ptr), product.c_str(), 63);
        static_cast<char*>(ptr)[63] = '\0';
      }
      return 1;
    case vst2::host_op::kGetVendorVersion:
      return 1;
    case vst2::host_op::kProcessEvents:
      return 1;
    default:
      return 0;
  }
}

}  // namespace vst2test

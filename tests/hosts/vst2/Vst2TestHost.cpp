/*
 * Lists the built VST2 binaries, shares one loaded module per path, and runs effect instances
 * against a host that records what they ask. Calls into the plug-in go through its record's
 * dispatcher. Calls from it arrive in a static callback, which finds the owning instance, logs the
 * call under a mutex and then answers it.
 */
#include "tests/hosts/vst2/Vst2TestHost.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>

namespace vst2test {

namespace {

// The instance whose entry call is running on this thread: calls made before
// the host has stored its pointer in the record find their host here.
thread_local Vst2Instance* creating = nullptr;

// Fills the buffer in Text before the plug-in writes. Being non-zero, it lets a written terminator
// count as touched.
constexpr unsigned char kMarker = 0x7F;

struct BuiltBinary {
  const char* name;
  const char* unique_id;
  const char* file;
  const char* path;
};
const BuiltBinary kBuilt[] = {
#include "Vst2Binaries.inc"
};

}  // namespace

// Built on the first call and then fixed, so a folder set in the environment later has no effect.
const std::vector<Vst2Binary>& Vst2Binaries() {
  static const std::vector<Vst2Binary> binaries = [] {
    const char* folder = std::getenv("BRINDLE_TEST_VST2_FOLDER");
    std::vector<Vst2Binary> list;
    for (const BuiltBinary& built : kBuilt) {
      const char* id = built.unique_id;
      // Packs four characters with the first in the top byte: "ABCD" gives 0x41424344. Going
      // through unsigned char stops a negative char from spreading its sign over the higher bytes.
      const int32_t unique_id = static_cast<int32_t>(
          (static_cast<uint32_t>(static_cast<unsigned char>(id[0])) << 24) |
          (static_cast<uint32_t>(static_cast<unsigned char>(id[1])) << 16) |
          (static_cast<uint32_t>(static_cast<unsigned char>(id[2])) << 8) |
          static_cast<uint32_t>(static_cast<unsigned char>(id[3])));
      const std::string path = folder != nullptr && *folder != '\0'
                                   ? std::string(folder) + "/" + built.file
                                   : std::string(built.path);
      list.push_back({built.name, unique_id, path});
    }
    return list;
  }();
  return binaries;
}

// Points into the static list, so the result stays valid; null when no binary has the id.
const Vst2Binary* Vst2BinaryOf(int32_t unique_id) {
  for (const Vst2Binary& binary : Vst2Binaries()) {
    if (binary.unique_id == unique_id) return &binary;
  }
  return nullptr;
}

// Modules are never deleted, so the references stay good until the process ends. The lock is held
// across creation, so two threads asking for the same path get one module.
Vst2Module& ModuleOf(const Vst2Binary& binary) {
  static std::mutex lock;
  static std::map<std::string, Vst2Module*>* modules = new std::map<std::string, Vst2Module*>();
  std::lock_guard<std::mutex> guard(lock);
  Vst2Module*& module = (*modules)[binary.path];
  if (module == nullptr) {
    module = new Vst2Module(binary.path);
    module->KeepLoaded();
  }
  return *module;
}

Vst2Module& BrindleModule() {
  for (const Vst2Binary& binary : Vst2Binaries()) {
    if (binary.name == "brindle_vst2") return ModuleOf(binary);
  }
  static Vst2Module missing("brindle_vst2: not among the build's VST2 binaries");
  return missing;
}

Vst2Instance::Vst2Instance(vst2::EntryProc entry, bool with_callback) {
  if (entry == nullptr) return;
  // Set only around the entry call, when the record cannot yet lead back here. Being per thread,
  // it keeps instances created in parallel apart.
  creating = this;
  record_ = entry(with_callback ? &Callback : nullptr);
  creating = nullptr;
  // The field reserved for the host carries our pointer, as Ardour and Carla do.
  if (record_ != nullptr) record_->host_reserved1 = reinterpret_cast<intptr_t>(this);
}

Vst2Instance::~Vst2Instance() { Close(); }

// Clearing the record makes a second call harmless, so the destructor may follow an explicit
// Close. Dispatch needs a record and must not be used afterwards.
void Vst2Instance::Close() {
  if (record_ == nullptr) return;
  record_->dispatcher(record_, vst2::op::kClose, 0, 0, nullptr, 0.0f);
  record_ = nullptr;
}

intptr_t Vst2Instance::Dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                float opt) {
  return record_->dispatcher(record_, opcode, index, value, ptr, opt);
}

// The 64 extra bytes catch a plug-in that writes past buffer_size. With a size of 8, "Gain" and
// its terminator give 5 written, while ten characters and a terminator give 11, showing the
// overrun.
std::string Vst2Instance::Text(int32_t opcode, int32_t index, int buffer_size, int* written,
                               intptr_t* answer, intptr_t value, float opt) {
  std::vector<unsigned char> buffer(static_cast<size_t>(buffer_size) + 64, kMarker);
  const intptr_t result = Dispatch(opcode, index, value, buffer.data(), opt);
  if (answer != nullptr) *answer = result;
  int touched = 0;
  for (size_t i = 0; i < buffer.size(); ++i) {
    if (buffer[i] != kMarker) touched = static_cast<int>(i) + 1;
  }
  if (written != nullptr) *written = touched;
  // Bounded because the plug-in may write no terminator. An untouched buffer comes back as a
  // string of markers, with 0 in written.
  const size_t length = strnlen(reinterpret_cast<const char*>(buffer.data()), buffer.size());
  return std::string(reinterpret_cast<const char*>(buffer.data()), length);
}

std::vector<uint8_t> Vst2Instance::GetChunk(int32_t index) {
  void* data = nullptr;
  const intptr_t size = Dispatch(vst2::op::kGetChunk, index, 0, &data);
  if (size <= 0 || data == nullptr) return {};
  const auto* bytes = static_cast<const uint8_t*>(data);
  return std::vector<uint8_t>(bytes, bytes + size);
}

intptr_t Vst2Instance::SetChunk(int32_t index, std::vector<uint8_t> bytes) {
  const intptr_t answer =
      Dispatch(vst2::op::kSetChunk, index, static_cast<intptr_t>(bytes.size()), bytes.data());
  // The vector is this call's own copy. Overwriting it exposes a plug-in that kept the pointer
  // instead of copying the state.
  std::fill(bytes.begin(), bytes.end(), 0xEE);
  return answer;
}

// Rate and block size are set before processing is switched on, so the plug-in can prepare for
// them.
void Vst2Instance::Start(float sample_rate, int block_size) {
  Dispatch(vst2::op::kOpen);
  Dispatch(vst2::op::kSetSampleRate, 0, 0, nullptr, sample_rate);
  Dispatch(vst2::op::kSetBlockSize, 0, block_size);
  Dispatch(vst2::op::kMainsChanged, 0, 1);
}

// Returns a copy, since the plug-in may log further calls from another thread while the caller
// reads.
std::vector<HostCall> Vst2Instance::Calls() const {
  std::lock_guard<std::mutex> guard(calls_mutex_);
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

// The record's host field wins; the thread's instance under creation is the fallback. With
// neither, the call is answered 0 and not logged.
intptr_t Vst2Instance::Callback(vst2::EffectRecord* effect, int32_t opcode, int32_t index,
                                intptr_t value, void* ptr, float opt) {
  Vst2Instance* self = nullptr;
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
  // The events are copied now because the plug-in's list need not outlive the call.
  if (opcode == vst2::host_op::kProcessEvents && ptr != nullptr) {
    const auto* list = static_cast<const vst2::Events*>(ptr);
    for (int32_t i = 0; i < list->num_events; ++i) {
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
        // strncpy adds no terminator when the name fills all 63 bytes, hence the explicit one. The
        // plug-in's buffer must hold 64 bytes.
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

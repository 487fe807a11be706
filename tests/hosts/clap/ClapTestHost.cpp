/*
 * Plays the host side of CLAP for tests: it loads a module, creates a plug-in against a recording
 * host and drives its audio, parameters, state, presets and editor. A ClapModule has to outlive
 * its ClapInstances, whose plug-ins come from its factory. Calls from the plug-in arrive through C
 * structs whose context pointer leads back to a ClapHostRecord, EventList, EventRecorder or
 * ClapStream. Audio goes from Process through PortBuffers, which splits the caller's flat channel
 * list into ports. Failed construction throws, while Activate, LoadState, LoadPreset and
 * OpenEditor answer false.
 */
#include "tests/hosts/clap/ClapTestHost.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>

#if !defined(_WIN32)
#include <dirent.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace testhost {

// ---- ClapModule ----

std::string ClapModuleUnderTest() {
  // A variable that is set but empty counts as unset, so the module named at build time is used.
  const char* other = std::getenv("BRINDLE_TEST_CLAP_MODULE");
  return other != nullptr && *other != '\0' ? other : BRINDLE_CLAP_MODULE;
}

// Each step needs the one before: the library must be loaded to look up clap_entry, and CLAP
// allows get_factory only after the entry's init has succeeded. KeepLoaded comes before any code
// of the module is called through the entry.
ClapModule::ClapModule(const std::string& path, bool keep_loaded) : path_(path), library_(path) {
  if (!library_.Loaded()) throw std::runtime_error("cannot load " + path + ": " + library_.Error());
  if (keep_loaded) library_.KeepLoaded();
  entry_ = static_cast<const clap::PluginEntry*>(library_.Symbol("clap_entry"));
  if (entry_ == nullptr) throw std::runtime_error("no clap_entry in " + path);
  if (!entry_->init(path.c_str())) throw std::runtime_error("init refused");
  factory_ = static_cast<const clap::PluginFactory*>(entry_->get_factory(clap::kPluginFactoryId));
  if (factory_ == nullptr) throw std::runtime_error("no plug-in factory");
}

// The body runs before the members are destroyed, so library_ is still there for the call to
// deinit.
ClapModule::~ClapModule() { entry_->deinit(); }

void* ClapModule::Symbol(const char* name) const { return library_.Symbol(name); }

// ---- Events ----

void EventList::ParamValue(clap::Id id, double value, std::uint32_t time, std::uint16_t space,
                           void* cookie) {
  // CLAP reads -1 in note_id, port_index, channel and key as a wildcard, so the value applies to
  // the parameter as a whole and not to one voice.
  clap::EventParamValue event{};
  event.header = {sizeof event, time, space, clap::event::kParamValue, 0};
  event.param_id = id;
  event.cookie = cookie;
  event.note_id = -1;
  event.port_index = -1;
  event.channel = -1;
  event.key = -1;
  event.value = value;
  Add(event.header);
}

// The header must be the start of a complete event, because event.size bytes are copied from its
// address. An event that does not fit a slot, or comes when the list is full, is dropped without a
// sign to the caller.
void EventList::Add(const clap::EventHeader& event) {
  if (events_.size() >= kCapacity || event.size > kMaxEventBytes) return;
  Slot copy{};
  std::memcpy(copy.bytes, &event, event.size);
  // Stable insertion by time keeps equal times in the order they were added.
  auto at = std::upper_bound(events_.begin(), events_.end(), event.time,
                             [](std::uint32_t time, const Slot& other) {
                               return time < other.Header()->time;
                             });
  // With times 0, 8, 8 and 20 in the list, a new event at 8 goes in at index 3, after its equals
  // and before the 20. CLAP requires input events sorted this way.
  events_.insert(at, copy);
}

std::uint32_t EventList::SizeOf(const clap::InputEvents* list) {
  return static_cast<const EventList*>(list->ctx)->Size();
}

// The pointer leads into the list's own slot, so it is good only until the next Add or Clear; an
// index past the end gives null.
const clap::EventHeader* EventList::Get(const clap::InputEvents* list, std::uint32_t index) {
  const auto* self = static_cast<const EventList*>(list->ctx);
  if (index >= self->events_.size()) return nullptr;
  return self->events_[index].Header();
}

// Answers false for a null event or a full recorder, which tells the plug-in that the event was
// not taken. A capacity of 0 therefore refuses every event.
bool EventRecorder::Push(const clap::OutputEvents* list, const clap::EventHeader* event) {
  auto* self = static_cast<EventRecorder*>(list->ctx);
  if (event == nullptr || self->events.size() >= self->capacity) return false;
  // These defaults stay for an event too small to carry a parameter id; a gesture gets its id but
  // keeps the value 0.0.
  Recorded recorded{event->type, event->time, clap::kInvalidId, 0.0};
  // The size is checked as well as the type before the cast, so a short event is not read past its
  // end.
  if (event->type == clap::event::kParamValue && event->size >= sizeof(clap::EventParamValue)) {
    const auto* value = reinterpret_cast<const clap::EventParamValue*>(event);
    recorded.param_id = value->param_id;
    recorded.value = value->value;
  } else if (event->size >= sizeof(clap::EventParamGesture)) {
    recorded.param_id = reinterpret_cast<const clap::EventParamGesture*>(event)->param_id;
  }
  self->events.push_back(recorded);
  return true;
}

// ---- Host record ----

ClapHostRecord& ClapHostRecord::From(const clap::Host* host) {
  return *static_cast<ClapHostRecord*>(host->host_data);
}

// Fills the C structs with callbacks that find this object through host_data, so the record must
// not move once a plug-in holds it. Most callbacks only note the call for a test to read later.
ClapHostRecord::ClapHostRecord(bool with_gui_support) : with_gui_support_(with_gui_support) {
  params_.rescan = [](const clap::Host* host, std::uint32_t flags) { From(host).rescans.push_back(flags); };
  params_.clear = [](const clap::Host*, clap::Id, std::uint32_t) {};
  params_.request_flush = [](const clap::Host* host) { ++From(host).flush_requests; };
  state_.mark_dirty = [](const clap::Host* host) { ++From(host).dirty_marks; };
  // Makes one line per error: kind 1, a null location, key k and message bad give 1|(null)|k: bad.
  preset_load_.on_error = [](const clap::Host* host, std::uint32_t kind, const char* location,
                             const char* key, std::int32_t, const char* message) {
    From(host).preset_errors.push_back(std::to_string(kind) + "|" + (location ? location : "(null)") + "|" +
                                       (key ? key : "(null)") + ": " + (message ? message : "(null)"));
  };
  preset_load_.loaded = [](const clap::Host* host, std::uint32_t, const char*, const char* key) {
    From(host).presets_loaded.push_back(key ? key : "(null)");
  };
  timer_.register_timer = [](const clap::Host* host, std::uint32_t period, clap::Id* id) {
    // The null check comes first, so a refused call leaves no timer behind. The first timer gets
    // id 100, and a second one registered beside it 101.
    if (id == nullptr) return false;
    auto& timers = From(host).timers;
    *id = static_cast<clap::Id>(100 + timers.size());
    timers.emplace_back(*id, period);
    return true;
  };
  timer_.unregister_timer = [](const clap::Host* host, clap::Id id) {
    auto& timers = From(host).timers;
    auto at = std::find_if(timers.begin(), timers.end(), [id](auto& t) { return t.first == id; });
    // An unknown id answers false, so unregistering the same timer twice is refused the second
    // time.
    if (at == timers.end()) return false;
    timers.erase(at);
    return true;
  };
  fd_.register_fd = [](const clap::Host* host, int fd, std::uint32_t flags) {
    From(host).fds.emplace_back(fd, flags);
    return true;
  };
  fd_.modify_fd = [](const clap::Host*, int, std::uint32_t) { return true; };
  fd_.unregister_fd = [](const clap::Host* host, int fd) {
    auto& fds = From(host).fds;
    auto at = std::find_if(fds.begin(), fds.end(), [fd](auto& f) { return f.first == fd; });
    if (at == fds.end()) return false;
    fds.erase(at);
    return true;
  };
  // Sets the whole struct, with its four function pointers null, so the callbacks have to be
  // assigned after this line or they would be wiped.
  host_ = clap::Host{clap::kVersion, this, "Brindle test host", "Dunmarsh", "", "1.0",
                     nullptr, nullptr, nullptr, nullptr};
  // Params and state are offered to each plug-in, timer and descriptor support only with GUI
  // support. The preset-load extension is offered under the exact id a test puts in
  // preset_load_id, and not while that is empty.
  host_.get_extension = [](const clap::Host* host, const char* id) -> const void* {
    ClapHostRecord& self = From(host);
    if (std::strcmp(id, clap::kParamsExtension) == 0) return &self.params_;
    if (std::strcmp(id, clap::kStateExtension) == 0) return &self.state_;
    if (!self.preset_load_id.empty() && self.preset_load_id == id) return &self.preset_load_;
    if (!self.with_gui_support_) return nullptr;
    if (std::strcmp(id, clap::kTimerSupportExtension) == 0) return &self.timer_;
    if (std::strcmp(id, clap::kPosixFdSupportExtension) == 0) return &self.fd_;
    return nullptr;
  };
  host_.request_restart = [](const clap::Host*) {};
  host_.request_process = [](const clap::Host*) {};
  // The request is only counted; nothing here calls the plug-in back in answer.
  host_.request_callback = [](const clap::Host* host) { ++From(host).callback_requests; };
}

// ---- Streams ----

clap::InputStream ClapStream::In() {
  // The struct points at this ClapStream, which must stay alive and in place while it is used.
  // With 10 bytes and max_chunk 4, reads return 4, 4, 2 and then 0 for the end, so a plug-in has
  // to loop.
  return clap::InputStream{this, [](const clap::InputStream* s, void* buffer, std::uint64_t size)
                                     -> std::int64_t {
                             auto* self = static_cast<ClapStream*>(s->ctx);
                             ++self->calls;
                             // Tested before the chunk is taken, so a read may cross the limit:
                             // with fail_after 6 and chunks of 4, the position goes 0, 4, 8 and
                             // only the third read fails.
                             if (self->position >= self->fail_after) return -1;
                             std::size_t n = std::min<std::size_t>(
                                 size, self->bytes.size() - self->position);
                             n = std::min(n, self->max_chunk);
                             // At the end n is 0 and the copy is skipped, as data() of an empty
                             // vector may be null.
                             if (n > 0) std::memcpy(buffer, self->bytes.data() + self->position, n);
                             self->position += n;
                             return static_cast<std::int64_t>(n);
                           }};
}

clap::OutputStream ClapStream::Out() {
  return clap::OutputStream{
      this, [](const clap::OutputStream* s, const void* buffer, std::uint64_t size) -> std::int64_t {
        auto* self = static_cast<ClapStream*>(s->ctx);
        ++self->calls;
        // Refusing returns 0 bytes taken, which is different from the -1 of a stream error, and it
        // wins over fail_after.
        if (self->refuse) return 0;
        if (self->bytes.size() >= self->fail_after) return -1;
        // Takes at most max_chunk bytes and reports how many, so a plug-in that ignores the count
        // loses the rest of its state.
        const std::size_t n = std::min<std::size_t>(size, self->max_chunk);
        const auto* bytes = static_cast<const std::uint8_t*>(buffer);
        self->bytes.insert(self->bytes.end(), bytes, bytes + n);
        return static_cast<std::int64_t>(n);
      }};
}

// ---- Ports ----

namespace {

int Sum(const std::vector<std::uint32_t>& counts) {
  int sum = 0;
  for (std::uint32_t count : counts) sum += static_cast<int>(count);
  return sum;
}

}  // namespace

int PortLayout::InputChannels() const { return Sum(inputs); }
int PortLayout::OutputChannels() const { return Sum(outputs); }

// Builds the port records once; they point into the two channel vectors, which must keep their
// size from here on. The channel pointers stay null until Point fills them.
template <typename Sample>
PortBuffers<Sample>::PortBuffers(const PortLayout& layout)
    : input_channels(static_cast<std::size_t>(layout.InputChannels()), nullptr),
      output_channels(static_cast<std::size_t>(layout.OutputChannels()), nullptr),
      inputs(layout.inputs.size()),
      outputs(layout.outputs.size()) {
  // Gives each port its run of the flat channel list: counts of 1 and 2 make port 0 start at
  // channel 0 and port 1 at channel 1, for three channels in all.
  const auto lay = [](std::vector<clap::AudioBuffer>& buffers, const std::vector<std::uint32_t>& counts,
                      std::vector<Sample*>& channels) {
    std::size_t first = 0;
    for (std::size_t p = 0; p < buffers.size(); ++p) {
      buffers[p] = clap::AudioBuffer{};
      buffers[p].channel_count = counts[p];
      Sample** at = channels.data() + first;
      // Only the pointer for this sample type is set, which is how the plug-in can tell 32-bit
      // from 64-bit audio.
      if constexpr (std::is_same_v<Sample, float>) {
        buffers[p].data32 = at;
      } else {
        buffers[p].data64 = at;
      }
      first += counts[p];
    }
  };
  lay(inputs, layout.inputs, input_channels);
  lay(outputs, layout.outputs, output_channels);
}

// Swaps the channel pointers in place, so the port records built earlier need no change. A null
// list makes each channel null; otherwise it must hold one entry per channel.
template <typename Sample>
void PortBuffers<Sample>::Point(const Sample* const* in, Sample* const* out) {
  for (std::size_t c = 0; c < input_channels.size(); ++c) {
    // The CLAP buffer record has one non-const pointer type for both directions, hence the cast.
    input_channels[c] = in != nullptr ? const_cast<Sample*>(in[c]) : nullptr;
  }
  for (std::size_t c = 0; c < output_channels.size(); ++c) {
    output_channels[c] = out != nullptr ? out[c] : nullptr;
  }
}

// The result borrows the port records and event lists, so it is good only while they live. The
// null after frames means that no transport is given.
template <typename Sample>
clap::Process PortBuffers<Sample>::Block(std::uint32_t frames, const clap::InputEvents* in_events,
                                         const clap::OutputEvents* out_events,
                                         std::int64_t steady_time) {
  return clap::Process{steady_time,
                       frames,
                       nullptr,
                       inputs.data(),
                       outputs.data(),
                       static_cast<std::uint32_t>(inputs.size()),
                       static_cast<std::uint32_t>(outputs.size()),
                       in_events,
                       out_events};
}

// The member templates are defined in this source file, so the two sample types are instantiated
// here for other files to link against.
template class PortBuffers<float>;
template class PortBuffers<double>;

// ---- Instance ----

ClapInstance::ClapInstance(ClapModule& module, const std::string& plugin_id, bool with_gui_support)
    : host_(with_gui_support) {
  discarded_events_.capacity = 0;  // refused: the plug-in keeps them for a host that listens
  std::string id = plugin_id;
  // An empty id picks the module's first plug-in.
  if (id.empty()) {
    const clap::PluginDescriptor* first = module.Factory().get_plugin_descriptor(&module.Factory(), 0);
    if (first == nullptr) throw std::runtime_error("no descriptor");
    id = first->id;
  }
  plugin_ = module.Factory().create_plugin(&module.Factory(), host_.Record(), id.c_str());
  if (plugin_ == nullptr) throw std::runtime_error("create_plugin refused: " + id);
  // CLAP allows get_extension only once init has succeeded, so the extensions are fetched after
  // this line.
  if (!plugin_->init(plugin_)) throw std::runtime_error("init refused");
  params_ = Ext<clap::PluginParams>(clap::kParamsExtension);
  state_ = Ext<clap::PluginState>(clap::kStateExtension);
  if (params_ == nullptr || state_ == nullptr) throw std::runtime_error("no params or state");
  // Audio ports are optional: without the extension both lists stay empty and the instance has no
  // channels.
  if (const auto* ports = Ext<clap::PluginAudioPorts>(clap::kAudioPortsExtension)) {
    for (bool is_input : {true, false}) {
      std::vector<std::uint32_t>& counts = is_input ? ports_.inputs : ports_.outputs;
      for (std::uint32_t p = 0; p < ports->count(plugin_, is_input); ++p) {
        clap::AudioPortInfo info{};
        if (!ports->get(plugin_, p, is_input, &info)) throw std::runtime_error("audio port refused");
        counts.push_back(info.channel_count);
      }
    }
  }
  // Made last, because the buffers take their sizes from the finished port layout.
  buffers32_ = std::make_unique<PortBuffers<float>>(ports_);
  buffers64_ = std::make_unique<PortBuffers<double>>(ports_);
}

// CLAP requires a plug-in to be deactivated before it is destroyed.
ClapInstance::~ClapInstance() {
  Deactivate();
  plugin_->destroy(plugin_);
}

// Deactivates first, so it can be called again with another rate or block size.
bool ClapInstance::Activate(double rate, std::uint32_t min_frames, std::uint32_t max_frames) {
  Deactivate();
  if (!plugin_->activate(plugin_, rate, min_frames, max_frames)) return false;
  // Set before start_processing, so that a refused start is still followed by deactivate later.
  active_ = true;
  return plugin_->start_processing(plugin_);
}

// CLAP wants processing stopped before deactivate. Without an active plug-in this does nothing, so
// the destructor and Activate can call it freely.
void ClapInstance::Deactivate() {
  if (!active_) return;
  plugin_->stop_processing(plugin_);
  plugin_->deactivate(plugin_);
  active_ = false;
}

template <typename Sample>
std::int32_t ClapInstance::ProcessTyped(PortBuffers<Sample>& buffers, const Sample* const* inputs,
                                        Sample* const* outputs, std::uint32_t frames,
                                        const EventList* events, EventRecorder* out) {
  buffers.Point(inputs, outputs);
  // The plug-in gets real lists even when the caller passes null: an empty one to read, and one
  // with capacity 0 that refuses what is pushed.
  clap::Process process =
      buffers.Block(frames, (events != nullptr ? events : &no_events_)->List(),
                    (out != nullptr ? out : &discarded_events_)->List(), steady_time_);
  // Moved on after the record is built, so a block carries the time of its first sample: after 64
  // frames starting at t, the next block carries t + 64.
  steady_time_ += frames;
  return plugin_->process(plugin_, &process);
}

std::int32_t ClapInstance::Process(const float* const* inputs, float* const* outputs,
                                   std::uint32_t frames, const EventList* events,
                                   EventRecorder* out) {
  return ProcessTyped(*buffers32_, inputs, outputs, frames, events, out);
}

std::int32_t ClapInstance::Process(const double* const* inputs, double* const* outputs,
                                   std::uint32_t frames, const EventList* events,
                                   EventRecorder* out) {
  return ProcessTyped(*buffers64_, inputs, outputs, frames, events, out);
}

std::int32_t ClapInstance::Process(const float* in, float* out0, float* out1,
                                   std::uint32_t frames, const EventList* events,
                                   EventRecorder* out) {
  // The arrays below hold exactly one and two pointers, and Point reads one per channel of the
  // layout, so any other layout would read past them.
  if (ports_.InputChannels() != 1 || ports_.OutputChannels() != 2) {
    throw std::logic_error("not a plug-in of one input and two outputs");
  }
  const float* inputs[] = {in};
  float* outputs[] = {out0, out1};
  return Process(inputs, outputs, frames, events, out);
}

std::int32_t ClapInstance::Process(const double* in, double* out0, double* out1,
                                   std::uint32_t frames, const EventList* events,
                                   EventRecorder* out) {
  if (ports_.InputChannels() != 1 || ports_.OutputChannels() != 2) {
    throw std::logic_error("not a plug-in of one input and two outputs");
  }
  const double* inputs[] = {in};
  double* outputs[] = {out0, out1};
  return Process(inputs, outputs, frames, events, out);
}

// Passes parameter events without audio, so the steady time does not move.
void ClapInstance::Flush(const EventList* events, EventRecorder* out) {
  params_->flush(plugin_, (events != nullptr ? events : &no_events_)->List(),
                 (out != nullptr ? out : &discarded_events_)->List());
}

double ClapInstance::Value(clap::Id id) const {
  // This start value comes back if the plug-in answers true without writing a value.
  double value = -12345.0;
  if (!params_->get_value(plugin_, id, &value)) throw std::runtime_error("get_value refused");
  return value;
}

// The order is the plug-in's parameter index, which ClapEffect relies on when it looks up an id by
// index.
std::vector<clap::ParamInfo> ClapInstance::Infos() const {
  std::vector<clap::ParamInfo> infos(params_->count(plugin_));
  for (std::uint32_t i = 0; i < infos.size(); ++i) {
    if (!params_->get_info(plugin_, i, &infos[i])) throw std::runtime_error("get_info refused");
  }
  return infos;
}

// An empty result can mean a refusal as well as an empty text.
std::string ClapInstance::Text(clap::Id id, double value) const {
  char text[256] = {};
  if (!params_->value_to_text(plugin_, id, value, text, sizeof text)) return std::string();
  return text;
}

bool ClapInstance::FromText(clap::Id id, const std::string& text, double* value) const {
  return params_->text_to_value(plugin_, id, text.c_str(), value);
}

// The order of the calls is CLAP's: the editor is created, then given a parent, then shown. The
// false passed with api asks for an embedded window, not a floating one.
bool ClapInstance::OpenEditor(std::uintptr_t parent) {
  const auto* gui = Ext<clap::PluginGui>(clap::kGuiExtension);
#if defined(_WIN32)
  const char* api = clap::kWindowApiWin32;
#else
  const char* api = clap::kWindowApiX11;
#endif
  std::uint32_t width = 0, height = 0;
  // The size itself is not used; get_size is called to check that it answers. The chain stops at
  // the first refusal.
  if (gui == nullptr || !gui->is_api_supported(plugin_, api, false) ||
      !gui->create(plugin_, api, false) || !gui->get_size(plugin_, &width, &height)) {
    return false;
  }
  // The handle goes into the window member that matches the api name, since the plug-in picks the
  // member by that name.
  clap::Window window{api, {}};
#if defined(_WIN32)
  window.win32 = reinterpret_cast<void*>(parent);
#else
  window.x11 = parent;
#endif
  return gui->set_parent(plugin_, &window) && gui->show(plugin_);
}

void ClapInstance::RunEditorLoopOnce() {
  const auto* timer = Ext<clap::PluginTimerSupport>(clap::kTimerSupportExtension);
  const auto* fd = Ext<clap::PluginPosixFdSupport>(clap::kPosixFdSupportExtension);
  // Copies: a callback may register or unregister.
  if (timer != nullptr) {
    // Each registered timer fires once per call, whatever its period, so tests need not wait for
    // real time.
    for (auto [id, period] : std::vector(host_.timers)) timer->on_timer(plugin_, id);
  }
  if (fd != nullptr) {
    for (auto [descriptor, flags] : std::vector(host_.fds)) {
      // Reported as readable without polling, so the plug-in's on_fd may find nothing to read.
      fd->on_fd(plugin_, descriptor, clap::fd_flag::kRead);
    }
  }
}

void ClapInstance::CloseEditor() {
  if (const auto* gui = Ext<clap::PluginGui>(clap::kGuiExtension)) gui->destroy(plugin_);
}

// Answers false both when the plug-in lacks the extension and when it refuses the preset.
bool ClapInstance::LoadPreset(const char* load_key, std::uint32_t kind, const char* location) const {
  const auto* preset_load = Ext<clap::PluginPresetLoad>(clap::kPresetLoadExtension);
  return preset_load != nullptr && preset_load->from_location(plugin_, kind, location, load_key);
}

// A small max_chunk makes the plug-in write its state in pieces, and the result then shows whether
// it handled short writes.
std::vector<std::uint8_t> ClapInstance::SaveState(std::size_t max_chunk) const {
  ClapStream stream;
  stream.max_chunk = max_chunk;
  const clap::OutputStream out = stream.Out();
  if (!state_->save(plugin_, &out)) throw std::runtime_error("state save refused");
  return stream.bytes;
}

// Reads from a copy, so the caller's bytes stay as they were. The answer is the plug-in's own, so
// a test can feed it broken state and see it refused.
bool ClapInstance::LoadState(const std::vector<std::uint8_t>& bytes, std::size_t max_chunk) const {
  ClapStream stream;
  stream.bytes = bytes;
  stream.max_chunk = max_chunk;
  const clap::InputStream in = stream.In();
  return state_->load(plugin_, &in);
}

// ---- Background work ----

namespace {

#if !defined(_WIN32)
// Looks through Linux's list of this process's threads for one that is running or ready to run,
// leaving out the caller. If the list cannot be opened, the answer is true.
bool OtherThreadsAsleep() {
  const long self = syscall(SYS_gettid);
  bool asleep = true;
  if (DIR* dir = opendir("/proc/self/task")) {
    while (dirent* entry = readdir(dir)) {
      if (entry->d_name[0] == '.' || std::atol(entry->d_name) == self) continue;
      const std::string path = std::string("/proc/self/task/") + entry->d_name + "/stat";
      // A thread may end between the listing and this open, and is then passed over.
      if (FILE* f = std::fopen(path.c_str(), "r")) {
        char line[512] = {};
        const std::size_t n = std::fread(line, 1, sizeof line - 1, f);
        std::fclose(f);
        // A thread name may itself hold a bracket, so the last one is searched for: in 12 (a) b) R
        // the state is the R two characters after it. States other than R count as asleep.
        const char* close = std::strrchr(line, ')');  // the state follows the name
        if (n > 0 && close != nullptr && close[1] == ' ' && close[2] == 'R') asleep = false;
      }
    }
    closedir(dir);
  }
  return asleep;
}
#endif

}  // namespace

bool WaitForBackgroundWork() {
#if defined(_WIN32)
  // There is no thread check on Windows, only a fixed wait that answers true.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  return true;
#else
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // Asks for five quiet looks in a row, about 2 ms apart, since a single look could catch a worker
  // between two pieces of work. One busy look sets the count back to 0, and after five seconds the
  // answer is false.
  for (int quiet = 0; quiet < 5;) {
    if (std::chrono::steady_clock::now() > until) return false;
    quiet = OtherThreadsAsleep() ? quiet + 1 : 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
#endif
}

}  // namespace testhost

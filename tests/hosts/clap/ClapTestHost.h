#pragma once

// A CLAP host for tests: loads Brindle.clap as hosts do (dlopen, clap_entry,
// init, the plug-in factory), creates instances of any of its plug-ins and
// drives them only through the binary interface. It offers the host extensions params, state,
// preset-load, timer-support and posix-fd-support, records what the plug-in asks of them, and repeats the
// checks a validating host makes around every process call (see ClapChecks.h).

#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <string>
#include <vector>

#include "host/clap/ClapAbi.h"
#include "tests/hosts/ModuleLibrary.h"

namespace testhost {

// The module, loaded once per object through the loader seam; after deinit it is
// unloaded on destruction, unless it is kept loaded for the process (instances'
// gain-table threads may still be finishing when the process ends).
// The built module, or the copy BRINDLE_TEST_CLAP_MODULE names (such as the one
// unpacked from the Windows archive: scripts/windows.sh --modules).
std::string ClapModuleUnderTest();

class ClapModule {
 public:
  explicit ClapModule(const std::string& path, bool keep_loaded = false);
  ~ClapModule();
  ClapModule(const ClapModule&) = delete;
  ClapModule& operator=(const ClapModule&) = delete;

  const clap::PluginEntry& Entry() const { return *entry_; }
  const clap::PluginFactory& Factory() const { return *factory_; }
  const std::string& Path() const { return path_; }
  void* Symbol(const char* name) const;

 private:
  std::string path_;
  testhosts::ModuleLibrary library_;
  const clap::PluginEntry* entry_ = nullptr;
  const clap::PluginFactory* factory_ = nullptr;
};

// The module's bypass parameter.
constexpr clap::Id kBypassParamId = 0x62706173;

// Input events: kept sorted by time, as hosts must pass them. Room for
// kCapacity events is made up front, so that adding events and processing them
// allocates nothing (the audit counts the host's allocations too).
class EventList {
 public:
  static constexpr std::size_t kCapacity = 1024;
  static constexpr std::size_t kMaxEventBytes = 128;
  EventList() { events_.reserve(kCapacity); }
  EventList(const EventList&) = delete;
  EventList& operator=(const EventList&) = delete;
  void ParamValue(clap::Id id, double value, std::uint32_t time = 0,
                  std::uint16_t space = clap::kCoreEventSpace, void* cookie = nullptr);
  // Copied (`size` bytes, at most kMaxEventBytes); beyond kCapacity events, dropped.
  void Add(const clap::EventHeader& event);
  void Clear() { events_.clear(); }
  std::uint32_t Size() const { return static_cast<std::uint32_t>(events_.size()); }
  const clap::InputEvents* List() const { return &list_; }

 private:
  struct Slot {
    alignas(8) std::uint8_t bytes[kMaxEventBytes];
    const clap::EventHeader* Header() const {
      return reinterpret_cast<const clap::EventHeader*>(bytes);
    }
  };
  std::vector<Slot> events_;
  clap::InputEvents list_{const_cast<EventList*>(this), &SizeOf, &Get};
  static std::uint32_t SizeOf(const clap::InputEvents* list);
  static const clap::EventHeader* Get(const clap::InputEvents* list, std::uint32_t index);
};

// Output events the plug-in pushed, in order; `capacity` makes pushes fail after that many.
class EventRecorder {
 public:
  EventRecorder() = default;
  EventRecorder(const EventRecorder&) = delete;
  EventRecorder& operator=(const EventRecorder&) = delete;
  struct Recorded {
    std::uint16_t type;
    std::uint32_t time;
    clap::Id param_id;
    double value;  // PARAM_VALUE only
  };
  std::vector<Recorded> events;
  std::size_t capacity = SIZE_MAX;
  const clap::OutputEvents* List() const { return &list_; }

 private:
  clap::OutputEvents list_{const_cast<EventRecorder*>(this), &Push};
  static bool Push(const clap::OutputEvents* list, const clap::EventHeader* event);
};

// The host record with its extensions; counts what the plug-in asked for.
class ClapHostRecord {
 public:
  explicit ClapHostRecord(bool with_gui_support = true);
  ClapHostRecord(const ClapHostRecord&) = delete;
  ClapHostRecord& operator=(const ClapHostRecord&) = delete;
  const clap::Host* Record() const { return &host_; }

  int flush_requests = 0;
  int callback_requests = 0;
  std::vector<std::uint32_t> rescans;  // params rescan flags, in order
  int dirty_marks = 0;
  // What preset-load's loaded and on_error were told: the load keys ("(null)"
  // for none), and the errors as "kind|location|key: message".
  std::vector<std::string> presets_loaded;
  std::vector<std::string> preset_errors;
  // The id preset-load is offered under (a host built against the draft offers
  // the draft id); empty offers none. Read when the plug-in asks, at its init.
  std::string preset_load_id = clap::kPresetLoadExtension;
  // Timers and descriptors the plug-in registered (id/fd -> period/flags).
  std::vector<std::pair<clap::Id, std::uint32_t>> timers;
  std::vector<std::pair<int, std::uint32_t>> fds;

 private:
  bool with_gui_support_;
  clap::Host host_;
  clap::HostParams params_;
  clap::HostState state_;
  clap::HostPresetLoad preset_load_;
  clap::HostTimerSupport timer_;
  clap::HostPosixFdSupport fd_;
  static ClapHostRecord& From(const clap::Host* host);
};

// A byte stream for state: `max_chunk` caps each call, `fail_after` makes calls
// past that many bytes answer -1, and a writer with `refuse` takes nothing.
struct ClapStream {
  std::vector<std::uint8_t> bytes;
  std::size_t position = 0;
  std::size_t max_chunk = SIZE_MAX;
  std::size_t fail_after = SIZE_MAX;
  bool refuse = false;
  int calls = 0;
  clap::InputStream In();
  clap::OutputStream Out();
};

// The records of one block as the test host passes it: one input port of one
// channel and one output port of two, 32- or 64-bit by the sample type.
template <typename Sample>
struct MonoInStereoOut {
  MonoInStereoOut(const Sample* in, Sample* out0, Sample* out1)
      : input_channels{const_cast<Sample*>(in)}, output_channels{out0, out1} {
    input.channel_count = 1;
    output.channel_count = 2;
    if constexpr (std::is_same_v<Sample, float>) {
      input.data32 = input_channels;
      output.data32 = output_channels;
    } else {
      input.data64 = input_channels;
      output.data64 = output_channels;
    }
  }
  MonoInStereoOut(const MonoInStereoOut&) = delete;
  MonoInStereoOut& operator=(const MonoInStereoOut&) = delete;
  clap::Process Block(std::uint32_t frames, const clap::InputEvents* in_events,
                      const clap::OutputEvents* out_events, std::int64_t steady_time = -1) {
    return clap::Process{steady_time, frames,  nullptr, &input,   &output,
                         1,           1,       in_events, out_events};
  }
  Sample* input_channels[1];
  Sample* output_channels[2];
  clap::AudioBuffer input{};
  clap::AudioBuffer output{};
};

// The ports of an instance as its audio-ports extension declares them: the
// channel count of each port, inputs and outputs in index order. A plug-in's
// channels are its ports' channels in order ("flattened", as the plug-in's
// description counts them).
struct PortLayout {
  std::vector<std::uint32_t> inputs, outputs;
  int InputChannels() const;
  int OutputChannels() const;
};

// The records of one block as a host passes them: one buffer per port, 32- or
// 64-bit by the sample type, its channels pointed at flattened arrays. Made once
// per layout: pointing it at new arrays allocates nothing.
template <typename Sample>
class PortBuffers {
 public:
  explicit PortBuffers(const PortLayout& layout);
  PortBuffers(const PortBuffers&) = delete;
  PortBuffers& operator=(const PortBuffers&) = delete;
  // Channel c of the flattened inputs and outputs; null arrays leave them null.
  void Point(const Sample* const* inputs, Sample* const* outputs);
  clap::Process Block(std::uint32_t frames, const clap::InputEvents* in_events,
                      const clap::OutputEvents* out_events, std::int64_t steady_time = -1);
  std::vector<Sample*> input_channels, output_channels;
  std::vector<clap::AudioBuffer> inputs, outputs;
};

extern template class PortBuffers<float>;
extern template class PortBuffers<double>;

// One instance: created, initialised, and destroyed (deactivated first) with the object.
class ClapInstance {
 public:
  // An instance of the plug-in with descriptor id `plugin_id`; empty for the
  // factory's first.
  explicit ClapInstance(ClapModule& module, const std::string& plugin_id = std::string(),
                        bool with_gui_support = true);
  ~ClapInstance();
  ClapInstance(const ClapInstance&) = delete;
  ClapInstance& operator=(const ClapInstance&) = delete;

  const clap::Plugin* Plugin() const { return plugin_; }
  const clap::PluginDescriptor& Descriptor() const { return *plugin_->desc; }
  const PortLayout& Ports() const { return ports_; }
  ClapHostRecord& Host() { return host_; }
  template <typename Extension>
  const Extension* Ext(const char* id) const {
    return static_cast<const Extension*>(plugin_->get_extension(plugin_, id));
  }
  const clap::PluginParams& Params() const { return *params_; }
  const clap::PluginState& State() const { return *state_; }

  // Activates (deactivating first when active) and starts processing.
  bool Activate(double rate, std::uint32_t min_frames, std::uint32_t max_frames);
  void Deactivate();
  bool active() const { return active_; }

  // One block over every port, 32- or 64-bit: `inputs` and `outputs` hold the
  // flattened channels (Ports()).
  std::int32_t Process(const float* const* inputs, float* const* outputs, std::uint32_t frames,
                       const EventList* events = nullptr, EventRecorder* out = nullptr);
  std::int32_t Process(const double* const* inputs, double* const* outputs, std::uint32_t frames,
                       const EventList* events = nullptr, EventRecorder* out = nullptr);
  // The same for a plug-in of one input channel and two output channels.
  std::int32_t Process(const float* in, float* out0, float* out1, std::uint32_t frames,
                       const EventList* events = nullptr, EventRecorder* out = nullptr);
  std::int32_t Process(const double* in, double* out0, double* out1, std::uint32_t frames,
                       const EventList* events = nullptr, EventRecorder* out = nullptr);
  // The general call, for hosts that pass other layouts.
  std::int32_t ProcessRaw(clap::Process& process) { return plugin_->process(plugin_, &process); }
  void Flush(const EventList* events, EventRecorder* out = nullptr);

  // Parameters by id.
  double Value(clap::Id id) const;
  std::vector<clap::ParamInfo> Infos() const;
  std::string Text(clap::Id id, double value) const;  // empty when refused
  bool FromText(clap::Id id, const std::string& text, double* value) const;

  // The editor as an X11 or Win32 host embeds it: supported?, create, size,
  // parent, show (the window id or HWND as a number); false at the first refusal.
  bool OpenEditor(std::uintptr_t parent);
  // What the host's event loop does: its timers fire, watched descriptors are served.
  void RunEditorLoopOnce();
  void CloseEditor();  // destroy

  // preset-load's from_location; false without the extension.
  bool LoadPreset(const char* load_key, std::uint32_t kind = clap::preset_location::kPlugin,
                  const char* location = nullptr) const;

  std::vector<std::uint8_t> SaveState(std::size_t max_chunk = SIZE_MAX) const;
  bool LoadState(const std::vector<std::uint8_t>& bytes, std::size_t max_chunk = SIZE_MAX) const;

 private:
  template <typename Sample>
  std::int32_t ProcessTyped(PortBuffers<Sample>& buffers, const Sample* const* inputs,
                            Sample* const* outputs, std::uint32_t frames, const EventList* events,
                            EventRecorder* out);

  ClapHostRecord host_;
  PortLayout ports_;
  std::unique_ptr<PortBuffers<float>> buffers32_;
  std::unique_ptr<PortBuffers<double>> buffers64_;
  EventList no_events_;
  EventRecorder discarded_events_;
  const clap::Plugin* plugin_ = nullptr;
  const clap::PluginParams* params_ = nullptr;
  const clap::PluginState* state_ = nullptr;
  bool active_ = false;
  std::int64_t steady_time_ = 0;
};

// Waits until the effect's background work (the gain table rebuilt after a
// change of the curve) has finished, so that instances compared sample for sample
// all read settled tables: every other thread of the process seen asleep a few
// times in a row (Linux), or a generous pause (Windows). False after 5 seconds.
bool WaitForBackgroundWork();

}  // namespace testhost

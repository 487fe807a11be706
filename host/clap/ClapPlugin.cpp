#include "host/clap/ClapPlugin.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "framework/plug/EntryBarrier.h"
#include "host/clap/ClapGui.h"

namespace plug {

namespace {

// Channels staged (converted from or to the other sample size, or copied away
// from an output they share memory with) go through the core in pieces of this.
constexpr std::uint32_t kStageFrames = 256;

// Copies at most size - 1 bytes and always ends the field with a zero when it has room for one:
// "Bypass" in a field of 4 bytes becomes "Byp". A size of 0 writes nothing.
void CopyText(const std::string& text, char* field, std::size_t size) {
  if (size == 0) return;
  const std::size_t length = std::min(text.size(), size - 1);
  std::memcpy(field, text.data(), length);
  field[length] = '\0';
}

// Channel `c` of `buffer`, in each sample size (null where the host passes none).
float* Channel32(const clap::AudioBuffer* buffer, std::uint32_t c) {
  return buffer != nullptr && c < buffer->channel_count && buffer->data32 != nullptr
             ? buffer->data32[c]
             : nullptr;
}
double* Channel64(const clap::AudioBuffer* buffer, std::uint32_t c) {
  return buffer != nullptr && c < buffer->channel_count && buffer->data64 != nullptr
             ? buffer->data64[c]
             : nullptr;
}

// The host's buffer of port `b`, or null when it passes none.
const clap::AudioBuffer* PortBuffer(const clap::AudioBuffer* buffers, std::uint32_t count, int b) {
  return buffers != nullptr && static_cast<std::uint32_t>(b) < count ? &buffers[b] : nullptr;
}

// Whether `frames` samples at `a` and at `b` share memory.
template <typename Sample>
bool Overlap(const Sample* a, const Sample* b, std::uint32_t frames) {
  return a != nullptr && b != nullptr && a < b + frames && b < a + frames;
}

// The port type hosts route by: a bus of one channel is mono, of two a stereo pair.
const char* PortTypeOf(const BusDescription& bus) {
  switch (bus.channels.size()) {
    case 1: return clap::kPortMono;
    case 2: return clap::kPortStereo;
    default: return "";
  }
}

// Event type numbers have a meaning only within their space, and the size must cover the struct
// the event is about to be read as. A larger size passes, since the known fields come first.
bool IsParamEvent(const clap::EventHeader* event, std::size_t size) {
  return event->space_id == clap::kCoreEventSpace && event->size >= size;
}

// Function tables of the plug-in record and the extensions: each entry finds the
// instance and runs behind the exception barrier of its thread (`entry` names it
// in the diagnostics; a literal).
template <typename Result, typename Call>
Result Guarded(const char* entry, const clap::Plugin* plugin, Result fallback, Call call) {
  // Result is deduced from `fallback`, so a caller must pass the exact return type, such as 0u for
  // a count.
  ClapPlugin* self = ClapPlugin::From(plugin);
  if (self == nullptr) return diagnostics::Misuse(fallback, entry, "not one of our plug-in records");
  return Barrier(entry, fallback, [&] { return call(*self); });
}

template <typename Call>
void GuardedVoid(const char* entry, const clap::Plugin* plugin, Call call) {
  ClapPlugin* self = ClapPlugin::From(plugin);
  if (self == nullptr) return diagnostics::ReportMisuse(entry, "not one of our plug-in records");
  Barrier(entry, [&] { call(*self); });
}

// The same path as Guarded, but misuse and exceptions are reported through the audio thread's
// versions. Calls without a result return a dummy 0, as there is no void form of this one.
template <typename Result, typename Call>
Result AudioGuarded(const char* entry, const clap::Plugin* plugin, Result fallback, Call call) {
  ClapPlugin* self = ClapPlugin::From(plugin);
  if (self == nullptr) {
    return diagnostics::MisuseFromAudioThread(fallback, entry, "not one of our plug-in records");
  }
  return AudioBarrier(entry, fallback, [&] { return call(*self); });
}

const clap::PluginParams kParams{
    [](const clap::Plugin* p) { return Guarded("CLAP params.count", p, 0u, [](ClapPlugin& s) { return s.ParamCount(); }); },
    [](const clap::Plugin* p, std::uint32_t index, clap::ParamInfo* info) {
      return Guarded("CLAP params.get_info", p, false, [&](ClapPlugin& s) { return s.ParamInfo(index, info); });
    },
    [](const clap::Plugin* p, clap::Id id, double* value) {
      return Guarded("CLAP params.get_value", p, false, [&](ClapPlugin& s) { return s.ParamValue(id, value); });
    },
    [](const clap::Plugin* p, clap::Id id, double value, char* display, std::uint32_t size) {
      return Guarded("CLAP params.value_to_text", p, false,
                     [&](ClapPlugin& s) { return s.ValueToText(id, value, display, size); });
    },
    [](const clap::Plugin* p, clap::Id id, const char* display, double* value) {
      return Guarded("CLAP params.text_to_value", p, false,
                     [&](ClapPlugin& s) { return s.TextToValue(id, display, value); });
    },
    [](const clap::Plugin* p, const clap::InputEvents* in, const clap::OutputEvents* out) {
      // The audio thread while active: its barrier.
      AudioGuarded("CLAP params.flush", p, 0, [&](ClapPlugin& s) {
        s.Flush(in, out);
        return 0;
      });
    },
};

const clap::PluginAudioPorts kAudioPorts{
    [](const clap::Plugin* p, bool is_input) {
      return Guarded("CLAP audio_ports.count", p, 0u, [&](ClapPlugin& s) { return s.PortCount(is_input); });
    },
    [](const clap::Plugin* p, std::uint32_t index, bool is_input, clap::AudioPortInfo* info) {
      return Guarded("CLAP audio_ports.get", p, false,
                     [&](ClapPlugin& s) { return s.PortInfo(index, is_input, info); });
    },
};

const clap::PluginState kState{
    [](const clap::Plugin* p, const clap::OutputStream* stream) {
      return Guarded("CLAP state.save", p, false, [&](ClapPlugin& s) { return s.SaveState(stream); });
    },
    [](const clap::Plugin* p, const clap::InputStream* stream) {
      return Guarded("CLAP state.load", p, false, [&](ClapPlugin& s) { return s.LoadState(stream); });
    },
};

const clap::PluginLatency kLatency{[](const clap::Plugin* p) {
  return Guarded("CLAP latency.get", p, 0u, [](ClapPlugin& s) {
    return static_cast<std::uint32_t>(std::max(0, s.Core().Description().latency));
  });
}};

// Main thread.
const clap::PluginPresetLoad kPresetLoad{
    [](const clap::Plugin* p, std::uint32_t kind, const char* location, const char* load_key) {
      return Guarded("CLAP preset_load.from_location", p, false,
                     [&](ClapPlugin& s) { return s.LoadPreset(kind, location, load_key); });
    },
};

// Offline renders change what a Slope or Softness change sounds like at once (its
// gain table is in place for the next block), so the mode is worth hearing.
const clap::PluginRender kRender{
    // Main thread: the effect runs in any mode.
    [](const clap::Plugin* p) {
      return Guarded("CLAP render.has_hard_realtime_requirement", p, false, [](ClapPlugin&) { return false; });
    },
    // Main thread: the mode for the processing that follows.
    [](const clap::Plugin* p, std::int32_t mode) {
      return Guarded("CLAP render.set", p, false, [&](ClapPlugin& s) { return s.SetRenderMode(mode); });
    },
};

}  // namespace

ClapPlugin::ClapPlugin(const clap::Host* host, const clap::PluginDescriptor* descriptor,
                       const PluginDescription& description)
    : record_{}, host_(host), core_(description, *this), edits_(core_.ParameterCount()) {
  for (int i = 0; i < core_.ParameterCount(); ++i) {
    ClapCore::ParameterFacts facts;
    ids_.push_back(core_.Describe(i, &facts) ? facts.id : clap::kInvalidId);
  }
  const auto inputs = static_cast<std::size_t>(core_.InputChannels());
  const auto outputs = static_cast<std::size_t>(core_.OutputChannels());
  host_channels_.in32.assign(inputs, nullptr);
  host_channels_.in64.assign(inputs, nullptr);
  host_channels_.out32.assign(outputs, nullptr);
  host_channels_.out64.assign(outputs, nullptr);
  staging32_.inputs.assign(inputs, nullptr);
  staging32_.outputs.assign(outputs, nullptr);
  staging32_.samples.assign((inputs + outputs) * kStageFrames, 0.0f);
  staging64_.inputs.assign(inputs, nullptr);
  staging64_.outputs.assign(outputs, nullptr);
  staging64_.samples.assign((inputs + outputs) * kStageFrames, 0.0);
  gui_ = std::make_unique<ClapGui>(*this);
  record_.desc = descriptor;
  record_.plugin_data = this;
  record_.init = [](const clap::Plugin* p) {
    return Guarded("CLAP plugin.init", p, false, [](ClapPlugin& s) { return s.Init(); });
  };
  record_.destroy = [](const clap::Plugin* p) {
    ClapPlugin* self = From(p);
    if (self == nullptr) return diagnostics::ReportMisuse("CLAP plugin.destroy", "not one of our plug-in records");
    Barrier("CLAP plugin.destroy", [&] { delete self; });
  };
  record_.activate = [](const clap::Plugin* p, double rate, std::uint32_t min_frames,
                        std::uint32_t max_frames) {
    return Guarded("CLAP plugin.activate", p, false,
                   [&](ClapPlugin& s) { return s.Activate(rate, min_frames, max_frames); });
  };
  record_.deactivate = [](const clap::Plugin* p) {
    GuardedVoid("CLAP plugin.deactivate", p, [](ClapPlugin& s) { s.Deactivate(); });
  };
  record_.start_processing = [](const clap::Plugin* p) {
    return AudioGuarded("CLAP plugin.start_processing", p, false,
                        [](ClapPlugin& s) { return s.StartProcessing(); });
  };
  record_.stop_processing = [](const clap::Plugin* p) {
    AudioGuarded("CLAP plugin.stop_processing", p, 0, [](ClapPlugin& s) {
      s.StopProcessing();
      return 0;
    });
  };
  record_.reset = [](const clap::Plugin* p) {
    AudioGuarded("CLAP plugin.reset", p, 0, [](ClapPlugin& s) {
      s.Reset();
      return 0;
    });
  };
  record_.process = [](const clap::Plugin* p, const clap::Process* process) {
    return AudioGuarded("CLAP plugin.process", p, clap::status::kError,
                        [&](ClapPlugin& s) { return s.Process(process); });
  };
  record_.get_extension = [](const clap::Plugin* p, const char* id) {
    // Any thread, the audio thread included: its barrier.
    return AudioGuarded("CLAP plugin.get_extension", p, static_cast<const void*>(nullptr),
                        [&](ClapPlugin& s) { return s.Extension(id); });
  };
  record_.on_main_thread = [](const clap::Plugin*) {};
}

ClapPlugin::~ClapPlugin() {
  // A host that destroys an open editor or an active instance gets them closed first.
  gui_->Destroy();
  if (active_.load()) {
    diagnostics::ReportMisuse("CLAP plugin.destroy", "destroyed while active");
    Deactivate();
  }
  // From turns away a record without plugin_data, so an entry reached while the members are torn
  // down finds no instance.
  record_.plugin_data = nullptr;
}

// The back pointer must lead to an instance whose own record is this very one. A copy of the
// record carries the same plugin_data but has another address, and is refused.
ClapPlugin* ClapPlugin::From(const clap::Plugin* plugin) {
  if (plugin == nullptr || plugin->plugin_data == nullptr) return nullptr;
  auto* self = static_cast<ClapPlugin*>(plugin->plugin_data);
  return self->Record() == plugin ? self : nullptr;
}

// ---- Lifecycle ----

bool ClapPlugin::Init() {
  if (initialised_) return true;
  initialised_ = true;
  if (host_ != nullptr && host_->get_extension != nullptr) {
    host_params_ = static_cast<const clap::HostParams*>(
        host_->get_extension(host_, clap::kParamsExtension));
    host_state_ = static_cast<const clap::HostState*>(
        host_->get_extension(host_, clap::kStateExtension));
    // Hosts built before the extension was final offer it by its draft id.
    host_preset_load_ = static_cast<const clap::HostPresetLoad*>(
        host_->get_extension(host_, clap::kPresetLoadExtension));
    if (host_preset_load_ == nullptr) {
      host_preset_load_ = static_cast<const clap::HostPresetLoad*>(
          host_->get_extension(host_, clap::kPresetLoadDraftExtension));
    }
  }
  gui_->QueryHost();
  return true;
}

bool ClapPlugin::Activate(double sample_rate, std::uint32_t min_frames, std::uint32_t max_frames) {
  constexpr const char* kWhere = "CLAP plugin.activate";
  // Each refusal returns before active_ is set, so after a failure the instance is still inactive
  // and the host may try again with other values.
  if (active_.load()) return diagnostics::Misuse(false, kWhere, "already active");
  if (min_frames > max_frames) return diagnostics::Misuse(false, kWhere, "min_frames above max_frames");
  if (!core_.Configure(sample_rate, max_frames)) {
    return diagnostics::Misuse(false, kWhere, "sample rate or max_frames unusable");
  }
  // active_ is raised only once the core is configured and switched on, because Process takes it
  // as leave to use the core.
  core_.SetActive(true);
  active_.store(true);
  watch_.Activation(kWhere, true);
  return true;
}

void ClapPlugin::Deactivate() {
  // The destructor also comes through here, and only when active_ is set, so the misuse report is
  // for a host's unmatched call.
  if (!active_.load()) return diagnostics::ReportMisuse("CLAP plugin.deactivate", "not active");
  watch_.Activation("CLAP plugin.deactivate", false);
  // A host may deactivate without stop_processing; clearing the flag here lets later edits ask for
  // a flush instead of waiting for a block that will not come.
  processing_.store(false);
  core_.SetActive(false);
  active_.store(false);
}

bool ClapPlugin::StartProcessing() {
  if (!active_.load()) {
    return diagnostics::MisuseFromAudioThread(false, "CLAP plugin.start_processing", "not active");
  }
  // Only RequestFlushIfIdle's choice hangs on this flag in the processing path; Process itself
  // checks active_.
  processing_.store(true);
  return true;
}

void ClapPlugin::StopProcessing() { processing_.store(false); }

bool ClapPlugin::SetRenderMode(std::int32_t mode) {
  if (mode != clap::render_mode::kRealtime && mode != clap::render_mode::kOffline) {
    return diagnostics::Misuse(false, "CLAP render.set", "unknown render mode");
  }
  core_.SetOfflineProcessing(mode == clap::render_mode::kOffline);
  return true;
}

void ClapPlugin::Reset() {
  // While inactive there is nothing to do, because Configure resets the core at the next
  // activation.
  if (active_.load()) core_.Reset();
}

const void* ClapPlugin::Extension(const char* id) {
  if (id == nullptr) return nullptr;
  if (std::strcmp(id, clap::kParamsExtension) == 0) return &kParams;
  if (std::strcmp(id, clap::kAudioPortsExtension) == 0) return &kAudioPorts;
  if (std::strcmp(id, clap::kStateExtension) == 0) return &kState;
  if (std::strcmp(id, clap::kLatencyExtension) == 0) return &kLatency;
  if (std::strcmp(id, clap::kPresetLoadExtension) == 0 ||
      std::strcmp(id, clap::kPresetLoadDraftExtension) == 0) {
    return &kPresetLoad;
  }
  if (std::strcmp(id, clap::kRenderExtension) == 0) return &kRender;
  return gui_->Extension(id);
}

// ---- Processing ----

void ClapPlugin::ApplyEvent(const clap::EventHeader* event) {
  if (event == nullptr) return;
  // The space and size are checked before the cast below, since the header alone does not prove
  // that the value fields are there.
  if (event->type != clap::event::kParamValue ||
      !IsParamEvent(event, sizeof(clap::EventParamValue))) {
    return;  // other spaces, modulation, notes, transport: nothing for this effect
  }
  const auto* change = reinterpret_cast<const clap::EventParamValue*>(event);
  // The core ignores such a value for its parameters, but bypass would read it as off, because a
  // comparison with it is false.
  if (std::isnan(change->value)) return;
  if (change->param_id == kBypassId) {
    // Bypass is a switch carried as a number: 0.49 turns it off, 0.5 and above turn it on.
    core_.SetBypassed(change->value >= 0.5);
    return;
  }
  const int index = core_.IndexOfId(change->param_id);
  // An id the effect does not know gives -1, and the event is dropped. The core clamps the value,
  // so a host that sends one beyond the range needs no check here.
  if (index >= 0) core_.SetPlain(index, change->value);
}

// Bus by bus onto the core's channels: port b of each direction is the
// description's bus b, its channels the next of the core's. Ports the host leaves
// out, and channels it passes fewer of, stay null (read as silence, not written).
void ClapPlugin::GatherChannels(const clap::Process& process) {
  const PluginDescription& description = core_.Description();
  std::size_t channel = 0;
  for (int b = 0; b < description.inputs.size(); ++b) {
    const clap::AudioBuffer* buffer = PortBuffer(process.audio_inputs, process.audio_inputs_count, b);
    for (int c = 0; c < description.inputs[b].channels.size(); ++c, ++channel) {
      host_channels_.in32[channel] = Channel32(buffer, static_cast<std::uint32_t>(c));
      host_channels_.in64[channel] = Channel64(buffer, static_cast<std::uint32_t>(c));
    }
  }
  channel = 0;
  for (int b = 0; b < description.outputs.size(); ++b) {
    const clap::AudioBuffer* buffer = PortBuffer(process.audio_outputs, process.audio_outputs_count, b);
    for (int c = 0; c < description.outputs[b].channels.size(); ++c, ++channel) {
      float* out32 = Channel32(buffer, static_cast<std::uint32_t>(c));
      // A buffer carries one sample size: 32-bit when the host sets both.
      host_channels_.out32[channel] = out32;
      host_channels_.out64[channel] = out32 == nullptr ? Channel64(buffer, static_cast<std::uint32_t>(c)) : nullptr;
    }
  }
}

template <>
ClapPlugin::Staging<float>& ClapPlugin::StagingFor<float>() {
  return staging32_;
}
template <>
ClapPlugin::Staging<double>& ClapPlugin::StagingFor<double>() {
  return staging64_;
}

// One stretch of the block between events, the core running in `Sample`s. A
// channel the host passes in the other size is converted, and a 64-bit input that
// shares memory with an output is copied before the core writes (the 32-bit entry
// widens its inputs first by itself): those go through staging piece by piece.
template <typename Sample>
void ClapPlugin::RunPiece(std::uint32_t offset, std::uint32_t frames) {
  using Other = std::conditional_t<std::is_same_v<Sample, float>, double, float>;
  Staging<Sample>& staging = StagingFor<Sample>();
  Sample* const* in = nullptr;
  const Other* const* in_other = nullptr;
  Sample* const* out = nullptr;
  Other* const* out_other = nullptr;
  if constexpr (std::is_same_v<Sample, float>) {
    in = host_channels_.in32.data();
    in_other = host_channels_.in64.data();
    out = host_channels_.out32.data();
    out_other = host_channels_.out64.data();
  } else {
    in = host_channels_.in64.data();
    in_other = host_channels_.in32.data();
    out = host_channels_.out64.data();
    out_other = host_channels_.out32.data();
  }
  const int inputs = core_.InputChannels();
  const int outputs = core_.OutputChannels();

  // Which inputs and outputs need staging.
  bool staged = false;
  for (int c = 0; c < outputs; ++c) staged |= out[c] == nullptr && out_other[c] != nullptr;
  for (int i = 0; i < inputs && !staged; ++i) {
    if (in[i] == nullptr) {
      staged = in_other[i] != nullptr;
      continue;
    }
    if constexpr (std::is_same_v<Sample, double>) {
      for (int c = 0; c < outputs; ++c) {
        staged |= Overlap<Sample>(in[i] + offset, out[c] != nullptr ? out[c] + offset : nullptr, frames);
      }
    }
  }

  if (!staged) {
    for (int i = 0; i < inputs; ++i) staging.inputs[i] = in[i] != nullptr ? in[i] + offset : nullptr;
    for (int c = 0; c < outputs; ++c) staging.outputs[c] = out[c] != nullptr ? out[c] + offset : nullptr;
    core_.Process(staging.inputs.data(), staging.outputs.data(), static_cast<int>(frames));
    return;
  }
  Sample* stage = staging.samples.data();
  for (std::uint32_t done = 0; done < frames;) {
    const std::uint32_t piece = std::min(frames - done, kStageFrames);
    const std::uint32_t at = offset + done;
    for (int i = 0; i < inputs; ++i) {
      Sample* into = stage + static_cast<std::size_t>(i) * kStageFrames;
      if (in[i] != nullptr) {
        std::copy_n(in[i] + at, piece, into);
      } else if (in_other[i] != nullptr) {
        for (std::uint32_t k = 0; k < piece; ++k) into[k] = static_cast<Sample>(in_other[i][at + k]);
      } else {
        into = nullptr;
      }
      staging.inputs[i] = into;
    }
    for (int c = 0; c < outputs; ++c) {
      staging.outputs[c] = out[c] != nullptr    ? out[c] + at
                           : out_other[c] != nullptr ? stage + static_cast<std::size_t>(inputs + c) * kStageFrames
                                                     : nullptr;
    }
    core_.Process(staging.inputs.data(), staging.outputs.data(), static_cast<int>(piece));
    for (int c = 0; c < outputs; ++c) {
      if (out[c] != nullptr || out_other[c] == nullptr) continue;
      const Sample* from = staging.outputs[c];
      for (std::uint32_t k = 0; k < piece; ++k) out_other[c][at + k] = static_cast<Other>(from[k]);
    }
    done += piece;
  }
}

// Ports and channels beyond the plug-in's carry silence. (The core's output stage
// keeps its own channels free of subnormal samples.) No output is flagged constant.
void ClapPlugin::FinishOutputs(const clap::Process& process) {
  const Table<BusDescription>& buses = core_.Description().outputs;
  for (std::uint32_t b = 0; b < process.audio_outputs_count; ++b) {
    clap::AudioBuffer& buffer = process.audio_outputs[b];
    const std::uint32_t ours =
        b < static_cast<std::uint32_t>(buses.size()) ? static_cast<std::uint32_t>(buses[b].channels.size()) : 0;
    for (std::uint32_t c = ours; c < buffer.channel_count; ++c) {
      if (float* samples = Channel32(&buffer, c)) {
        std::fill_n(samples, process.frames_count, 0.0f);
      } else if (double* samples64 = Channel64(&buffer, c)) {
        std::fill_n(samples64, process.frames_count, 0.0);
      }
    }
    buffer.constant_mask = 0;
  }
}

std::int32_t ClapPlugin::Process(const clap::Process* process) {
  HostCallWatch::Processing scope(watch_, "CLAP plugin.process");
  if (process == nullptr) {
    return diagnostics::MisuseFromAudioThread(clap::status::kError, "CLAP plugin.process",
                                              "no process record");
  }
  if (!active_.load()) {
    return diagnostics::MisuseFromAudioThread(clap::status::kError, "CLAP plugin.process",
                                              "processing while not active");
  }
  PluginLockGuard guard(core_.Lock());
  const std::uint32_t frames = process->frames_count;
  const clap::InputEvents* in_events = process->in_events;
  const std::uint32_t event_count =
      in_events != nullptr && in_events->size != nullptr && in_events->get != nullptr
          ? in_events->size(in_events)
          : 0;
  const bool has_output = process->audio_outputs_count > 0 && process->audio_outputs != nullptr;
  // The core runs in the main output's sample size.
  const bool doubles = has_output && process->audio_outputs[0].data32 == nullptr &&
                       process->audio_outputs[0].data64 != nullptr;
  if (has_output) GatherChannels(*process);

  // Events apply at their frame: the block runs in pieces between them. Events
  // at or past the block's end apply after its last piece.
  std::uint32_t next_event = 0;
  std::uint32_t position = 0;
  while (position < frames) {
    std::uint32_t until = frames;
    for (; next_event < event_count; ++next_event) {
      const clap::EventHeader* event = in_events->get(in_events, next_event);
      if (event == nullptr) continue;
      if (event->time > position) {
        until = std::min(frames, event->time);
        break;
      }
      ApplyEvent(event);
    }
    if (has_output) {
      if (doubles) {
        RunPiece<double>(position, until - position);
      } else {
        RunPiece<float>(position, until - position);
      }
    }
    position = until;
  }
  for (; next_event < event_count; ++next_event) {
    ApplyEvent(in_events->get(in_events, next_event));
  }

  if (has_output) FinishOutputs(*process);
  edits_.Flush(process->out_events, 0, ids_.data());
  return clap::status::kContinue;
}

// ---- Parameters ----

std::uint32_t ClapPlugin::ParamCount() const {
  // Bypass takes the index after the effect's own: with 5 effect parameters the count is 6 and
  // bypass is index 5.
  return static_cast<std::uint32_t>(core_.ParameterCount()) + 1;  // and bypass
}

bool ClapPlugin::ParamInfo(std::uint32_t index, clap::ParamInfo* info) const {
  if (info == nullptr || index >= ParamCount()) return false;
  std::memset(info, 0, sizeof *info);
  if (index == static_cast<std::uint32_t>(core_.ParameterCount())) {
    info->id = kBypassId;
    info->flags = clap::param_flag::kBypass | clap::param_flag::kStepped |
                  clap::param_flag::kAutomatable;
    CopyText("Bypass", info->name, sizeof info->name);
    info->min_value = 0.0;
    info->max_value = 1.0;
    info->default_value = 0.0;
    return true;
  }
  ClapCore::ParameterFacts facts;
  if (!core_.Describe(static_cast<int>(index), &facts)) return false;
  info->id = facts.id;
  // A choice is stepped, and an enumeration: every whole value has its text.
  info->flags = clap::param_flag::kAutomatable |
                (facts.stepped ? clap::param_flag::kStepped | clap::param_flag::kEnum : 0u);
  CopyText(facts.name, info->name, sizeof info->name);
  info->min_value = facts.minimum;
  info->max_value = facts.maximum;
  info->default_value = facts.default_value;
  return true;
}

bool ClapPlugin::ParamValue(clap::Id id, double* value) const {
  if (value == nullptr) return false;
  // Bypass is not among the core's parameters, so it must be answered before the id is looked up
  // there.
  if (id == kBypassId) {
    *value = core_.Bypassed() ? 1.0 : 0.0;
    return true;
  }
  const int index = core_.IndexOfId(id);
  if (index < 0) return false;
  *value = core_.PlainValue(index);
  return true;
}

bool ClapPlugin::ValueToText(clap::Id id, double value, char* display, std::uint32_t size) const {
  // A value that is not a number is refused here, since bypass would otherwise show it as "off".
  if (display == nullptr || size == 0 || std::isnan(value)) return false;
  std::string text;
  if (id == kBypassId) {
    text = value >= 0.5 ? "on" : "off";
  } else {
    const int index = core_.IndexOfId(id);
    if (index < 0) return false;
    text = core_.Text(index, value);
    // An empty text from the core counts as failure, and `display` is left as it was.
    if (text.empty()) return false;
  }
  // A text longer than the host's buffer is cut to fit and still reported as a success.
  CopyText(text, display, size);
  return true;
}

bool ClapPlugin::TextToValue(clap::Id id, const char* display, double* value) const {
  if (display == nullptr || value == nullptr) return false;
  if (id == kBypassId) {
    // Takes exactly the two words ValueToText writes, in lower case; anything else is refused and
    // leaves `value` alone.
    if (std::strcmp(display, "on") == 0 || std::strcmp(display, "off") == 0) {
      *value = display[1] == 'n' ? 1.0 : 0.0;
      return true;
    }
    return false;
  }
  const int index = core_.IndexOfId(id);
  return index >= 0 && core_.Parse(index, display, value);
}

// The way for changes to pass in both directions without audio. There are no frames, so event
// times are ignored and the list applies in its order. It must not overlap Process: both end in
// edits_.Flush, whose host_open flags are not atomic.
void ClapPlugin::Flush(const clap::InputEvents* in, const clap::OutputEvents* out) {
  if (in != nullptr && in->size != nullptr && in->get != nullptr) {
    const std::uint32_t count = in->size(in);
    for (std::uint32_t i = 0; i < count; ++i) ApplyEvent(in->get(in, i));
  }
  edits_.Flush(out, 0, ids_.data());
}

void ClapPlugin::RequestFlushIfIdle() {
  if (processing_.load() || host_params_ == nullptr || host_params_->request_flush == nullptr) {
    return;  // a running host collects the events with its next block
  }
  // The mark is taken last, only when a request can really be made. Taking it clears it, so one
  // mark leads to one request.
  if (edits_.TakeFlushWanted()) host_params_->request_flush(host_);
}

// ---- Audio ports ----

// One port per bus of the description, ids numbered through the inputs, then
// the outputs. A main bus is the host's main port when it comes first. A main
// input and the main output of as many channels are an in-place pair (the
// 64-bit path copies an input that shares memory with an output first).
std::uint32_t ClapPlugin::PortCount(bool is_input) const {
  const PluginDescription& description = core_.Description();
  return static_cast<std::uint32_t>(is_input ? description.inputs.size() : description.outputs.size());
}

bool ClapPlugin::PortInfo(std::uint32_t index, bool is_input, clap::AudioPortInfo* info) const {
  if (info == nullptr || index >= PortCount(is_input)) return false;
  const PluginDescription& description = core_.Description();
  const Table<BusDescription>& buses = is_input ? description.inputs : description.outputs;
  const Table<BusDescription>& others = is_input ? description.outputs : description.inputs;
  const auto id_of = [&](bool input, std::uint32_t bus) {
    return input ? bus : static_cast<clap::Id>(description.inputs.size()) + bus;
  };
  const auto is_main = [](const Table<BusDescription>& list, std::uint32_t bus) {
    return bus == 0 && !list.empty() && list[0].role == BusRole::kMain;
  };
  const BusDescription& bus = buses[static_cast<int>(index)];
  std::memset(info, 0, sizeof *info);
  info->id = id_of(is_input, index);
  CopyText(bus.name, info->name, sizeof info->name);
  info->flags = clap::port_flag::kSupports64Bits | (is_main(buses, index) ? clap::port_flag::kIsMain : 0u);
  info->channel_count = static_cast<std::uint32_t>(bus.channels.size());
  info->port_type = PortTypeOf(bus);
  const bool paired = is_main(buses, index) && is_main(others, 0) &&
                      others[0].channels.size() == bus.channels.size();
  info->in_place_pair = paired ? id_of(!is_input, 0) : clap::kInvalidId;
  return true;
}

// ---- HostSeam ----

void ClapPlugin::BeginEdit(int parameter_index) {
  // The note comes before the request, so that a flush the host runs in answer finds it. The two
  // methods below keep the same order.
  edits_.Begin(parameter_index);
  RequestFlushIfIdle();
}

void ClapPlugin::PerformEdit(int parameter_index, double /*normalized*/) {
  // The core has stored the value already: the host is told the plain one.
  edits_.Value(parameter_index, core_.PlainValue(parameter_index));
  RequestFlushIfIdle();
}

void ClapPlugin::EndEdit(int parameter_index) {
  // Only notes the end; the event itself goes out in a flush, after any value still waiting for
  // this parameter.
  edits_.End(parameter_index);
  RequestFlushIfIdle();
}

}  // namespace plug

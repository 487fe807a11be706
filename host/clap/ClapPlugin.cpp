/*
 * Connects a CLAP host's C calls to the core, the edit report and the editor of one instance. The
 * constructor fills the record's function pointers; the entries that do work find their instance
 * through From and run behind a barrier. Host changes arrive as events in Process or Flush, and
 * ApplyEvent hands them to the core. The editor's changes travel the other way, through BeginEdit,
 * PerformEdit and EndEdit into edits_, and leave with the next Process or Flush. Process needs a
 * successful Activate first; active_ and processing_ carry that state between the threads.
 */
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

constexpr const char* kInputPortName = "Input";
constexpr const char* kOutputPortName = "Transient, Sustain";
constexpr clap::Id kInputPortId = 0;
constexpr clap::Id kOutputPortId = 1;
constexpr std::uint32_t kOutputChannels = 2;  // 0 the transient part, 1 the sustain part
// Inputs in the other sample size than the outputs are converted in pieces of this.
constexpr std::uint32_t kConvertFrames = 256;

// Copies at most size - 1 bytes and always ends the field with a zero when it has room for one:
// "Bypass" in a field of 4 bytes becomes "Byp". A size of 0 writes nothing.
void CopyText(const std::string& text, char* field, std::size_t size) {
  if (size == 0) return;
  const std::size_t length = std::min(text.size(), size - 1);
  std::memcpy(field, text.data(), length);
  field[length] = '\0';
}

// Lets the templates below pick data32 or data64 from the sample type alone; other types have no
// definition.
template <typename Sample>
Sample* const* ChannelsOf(const clap::AudioBuffer& buffer);
template <>
float* const* ChannelsOf<float>(const clap::AudioBuffer& buffer) {
  return buffer.data32;
}
template <>
double* const* ChannelsOf<double>(const clap::AudioBuffer& buffer) {
  return buffer.data64;
}

// Channel `c` of `buffer` in the given sample size, or null when the host passes
// no such channel in that size.
template <typename Sample>
Sample* Channel(const clap::AudioBuffer* buffer, std::uint32_t c) {
  // Covers a missing buffer, a channel the host did not supply and a buffer filled only in the
  // other sample size, so callers test one pointer for all three.
  if (buffer == nullptr || c >= buffer->channel_count) return nullptr;
  Sample* const* channels = ChannelsOf<Sample>(*buffer);
  return channels != nullptr ? channels[c] : nullptr;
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

// The effect adds no delay.
const clap::PluginLatency kLatency{[](const clap::Plugin*) -> std::uint32_t { return 0; }};

}  // namespace

// edits_ is sized from core_, so the class must declare core_ before it. The core receives this
// object as its HostSeam while the rest is still being built, so it may report edits only after
// construction.
ClapPlugin::ClapPlugin(const clap::Host* host, const clap::PluginDescriptor* descriptor)
    : record_{}, host_(host), core_(*this), edits_(core_.ParameterCount()) {
  for (int i = 0; i < core_.ParameterCount(); ++i) {
    ClapCore::ParameterFacts facts;
    // An index the core cannot describe still takes a place, so that ids_[i] stays the id of
    // parameter i; edits_.Flush looks ids up by index.
    ids_.push_back(core_.Describe(i, &facts) ? facts.id : clap::kInvalidId);
  }
  gui_ = std::make_unique<ClapGui>(*this);
  record_.desc = descriptor;
  record_.plugin_data = this;
  record_.init = [](const clap::Plugin* p) {
    return Guarded("CLAP plugin.init", p, false, [](ClapPlugin& s) { return s.Init(); });
  };
  record_.destroy = [](const clap::Plugin* p) {
    // From runs before the barrier, so only a record that leads back to its own instance is
    // deleted. The record lives in that instance, and the host must not use it after this call.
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
  // A repeated init succeeds without asking the host again.
  if (initialised_) return true;
  initialised_ = true;
  if (host_ != nullptr && host_->get_extension != nullptr) {
    host_params_ = static_cast<const clap::HostParams*>(
        host_->get_extension(host_, clap::kParamsExtension));
  }
  // The gui makes its own queries, for the timer and descriptor support.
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

void ClapPlugin::Reset() {
  // While inactive there is nothing to do, because Configure resets the core at the next
  // activation.
  if (active_.load()) core_.Reset();
}

const void* ClapPlugin::Extension(const char* id) {
  // The check covers the strcmp calls here and those in ClapGui::Extension, which gets any id not
  // known here.
  if (id == nullptr) return nullptr;
  if (std::strcmp(id, clap::kParamsExtension) == 0) return &kParams;
  if (std::strcmp(id, clap::kAudioPortsExtension) == 0) return &kAudioPorts;
  if (std::strcmp(id, clap::kStateExtension) == 0) return &kState;
  if (std::strcmp(id, clap::kLatencyExtension) == 0) return &kLatency;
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

template <typename Sample>
void ClapPlugin::RunPiece(const clap::Process& process, std::uint32_t offset,
                          std::uint32_t frames) {
  // Runs `frames` frames from `offset` within the host's block. The caller has made sure that
  // there is an output buffer; the input and any single channel may be missing.
  const clap::AudioBuffer* input = process.audio_inputs_count > 0 ? process.audio_inputs : nullptr;
  const clap::AudioBuffer& output = process.audio_outputs[0];
  Sample* transient = Channel<Sample>(&output, 0);
  Sample* sustain = Channel<Sample>(&output, 1);
  // A null channel must stay null, because the core takes null as "not written"; adding the offset
  // would hide that.
  if (transient != nullptr) transient += offset;
  if (sustain != nullptr) sustain += offset;
  using Other = std::conditional_t<std::is_same_v<Sample, float>, double, float>;
  Sample* in = Channel<Sample>(input, 0);
  // The other sample size is tried only when the wanted one is missing. With neither, both
  // pointers are null and the core reads silence.
  const Other* other = in == nullptr ? Channel<Other>(input, 0) : nullptr;

  // (Bypassed, the core passes the input to the first output and silences the second.)
  if (other == nullptr) {
    core_.Process(in != nullptr ? in + offset : nullptr, transient, sustain,
                  static_cast<int>(frames));
    return;
  }
  // A host that mixes sample sizes: the input is converted piece by piece.
  Sample converted[kConvertFrames];
  // The buffer sits on the stack, so the audio thread allocates nothing. A piece of 600 frames
  // runs as 256, 256 and 88.
  for (std::uint32_t done = 0; done < frames;) {
    const std::uint32_t piece = std::min(frames - done, kConvertFrames);
    for (std::uint32_t k = 0; k < piece; ++k) {
      // `other` still points at the start of the block and needs `offset` added, while the two
      // outputs were moved by it above.
      converted[k] = static_cast<Sample>(other[offset + done + k]);
    }
    core_.Process(converted, transient != nullptr ? transient + done : nullptr,
                  sustain != nullptr ? sustain + done : nullptr, static_cast<int>(piece));
    done += piece;
  }
}

// Channels beyond ours carry silence. (The core's output stage keeps our own
// channels free of subnormal samples.)
template <typename Sample>
void ClapPlugin::FinishOutput(const clap::AudioBuffer& output, std::uint32_t frames) {
  // Starts at channel 2. With one or two output channels the loop does not run.
  for (std::uint32_t c = kOutputChannels; c < output.channel_count; ++c) {
    Sample* samples = Channel<Sample>(&output, c);
    if (samples != nullptr) std::fill_n(samples, frames, Sample(0));
  }
}

std::int32_t ClapPlugin::Process(const clap::Process* process) {
  // Opened before the checks, so that the watch covers refused calls too.
  HostCallWatch::Processing scope(watch_, "CLAP plugin.process");
  if (process == nullptr) {
    return diagnostics::MisuseFromAudioThread(clap::status::kError, "CLAP plugin.process",
                                              "no process record");
  }
  if (!active_.load()) {
    return diagnostics::MisuseFromAudioThread(clap::status::kError, "CLAP plugin.process",
                                              "processing while not active");
  }
  // Held to the end of the call, so events, audio and the edit report of one block run under a
  // single hold of the processing lock.
  PluginLockGuard guard(core_.Lock());
  const std::uint32_t frames = process->frames_count;
  const clap::InputEvents* in_events = process->in_events;
  // A list without its functions counts as empty, and the loops below then never call through
  // in_events.
  const std::uint32_t event_count =
      in_events != nullptr && in_events->size != nullptr && in_events->get != nullptr
          ? in_events->size(in_events)
          : 0;
  const bool has_output = process->audio_outputs_count > 0 && process->audio_outputs != nullptr;
  // Double precision is chosen only when the first output has no float channels; a host that
  // supplies both gets float.
  const bool doubles = has_output && process->audio_outputs[0].data32 == nullptr &&
                       process->audio_outputs[0].data64 != nullptr;

  // Events apply at their frame: the block runs in pieces between them. Events
  // at or past the block's end apply after its last piece.
  std::uint32_t next_event = 0;
  std::uint32_t position = 0;
  // With 128 frames and events at 0, 40 and 200, the first event applies and frames 0 to 39 run,
  // then the second applies and frames 40 to 127 run. The third is left for the loop after this
  // one.
  while (position < frames) {
    std::uint32_t until = frames;
    for (; next_event < event_count; ++next_event) {
      const clap::EventHeader* event = in_events->get(in_events, next_event);
      if (event == nullptr) continue;
      // An event timed before `position`, from an unsorted list, is not later than it and applies
      // now, so the position never moves back. Each pass moves on by at least one frame, as
      // `until` is always above `position`.
      if (event->time > position) {
        until = std::min(frames, event->time);
        break;
      }
      ApplyEvent(event);
    }
    // Without an output nothing is rendered, but the events are still taken in order.
    if (has_output) {
      if (doubles) {
        RunPiece<double>(*process, position, until - position);
      } else {
        RunPiece<float>(*process, position, until - position);
      }
    }
    position = until;
  }
  // A block of 0 frames skips the loop above, so all its events apply here.
  for (; next_event < event_count; ++next_event) {
    ApplyEvent(in_events->get(in_events, next_event));
  }

  if (has_output) {
    clap::AudioBuffer& output = process->audio_outputs[0];
    if (doubles) {
      FinishOutput<double>(output, frames);
    } else {
      FinishOutput<float>(output, frames);
    }
    // Clears whatever the host left in the mask, so that no output channel is claimed to be
    // constant.
    output.constant_mask = 0;
  }
  // The edits all go out at frame 0, which keeps the output list in time order however many there
  // are.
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
  // Fields not set below stay zero, for bypass and effect parameters alike.
  std::memset(info, 0, sizeof *info);
  if (index == static_cast<std::uint32_t>(core_.ParameterCount())) {
    info->id = kBypassId;
    // Stepped with a range of 0 to 1 leaves the host exactly two settings, matching the threshold
    // in ApplyEvent.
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
  info->flags = clap::param_flag::kAutomatable;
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

std::uint32_t ClapPlugin::PortCount(bool) const { return 1; }

bool ClapPlugin::PortInfo(std::uint32_t index, bool is_input, clap::AudioPortInfo* info) const {
  if (info == nullptr || index != 0) return false;
  std::memset(info, 0, sizeof *info);
  // The two ports have different ids although each is index 0 in its own direction.
  info->id = is_input ? kInputPortId : kOutputPortId;
  CopyText(is_input ? kInputPortName : kOutputPortName, info->name, sizeof info->name);
  info->flags = clap::port_flag::kIsMain | clap::port_flag::kSupports64Bits;
  // The input has one channel, the output kOutputChannels; Process relies on the same layout, with
  // the transient in channel 0 and the sustain in channel 1.
  info->channel_count = is_input ? 1 : kOutputChannels;
  info->port_type = is_input ? clap::kPortMono : clap::kPortStereo;
  // No pair is named, which tells the host not to use one buffer for both input and output.
  info->in_place_pair = clap::kInvalidId;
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

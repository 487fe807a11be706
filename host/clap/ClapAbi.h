/*
 * Mirrors CLAP's C records as plain data and function pointers that a host and a module exchange
 * by address. Control starts at PluginEntry: the host calls init, asks get_factory for a factory
 * by its ID string, and that factory makes a Plugin; from then on each side finds the other's
 * further records through get_extension. Records named Plugin... hold functions the host calls,
 * those named Host... functions the plug-in calls. Outside PluginEntry, a callback's first
 * argument is the record it acts for, in place of `this`. The assertions at the end stop the build
 * when an edit shifts a size or offset they check.
 */
#pragma once

// Our declarations of the CLAP binary interface (version 1.x), for the parts the
// Brindle module speaks: entry, plug-in factory, descriptor, host and plug-in
// records, processing, events, the extensions params, audio-ports, state,
// latency, gui, timer-support, posix-fd-support and preset-load, and the
// preset-discovery factory. Plain C layout, natural
// alignment; every size and offset is pinned below for x86_64 Linux (LP64) and
// x86_64 Windows (LLP64), where they are the same but for the X11 window id.

#include <cstddef>
#include <cstdint>

namespace clap {

extern "C" {

using Id = std::uint32_t;
// All bits set: the value that stands for no ID, as in AudioPortInfo::in_place_pair when a port
// has no partner.
constexpr Id kInvalidId = 0xFFFFFFFFu;
// Array sizes inside records, terminating zero included, so a name holds at most 255 bytes of
// text. They are part of the layout: in ParamInfo, `module` starts at 16 + 256 = 272 and min_value
// at 272 + 1024 = 1296.
constexpr std::size_t kNameSize = 256;
constexpr std::size_t kPathSize = 1024;

// Twelve bytes aligned to 4. A record that opens with a Version and goes on with a pointer
// therefore has 4 bytes of padding, and the pointer sits at 16.
struct Version {
  std::uint32_t major;
  std::uint32_t minor;
  std::uint32_t revision;
};
// The version these declarations follow; hosts accept any 1.x.
constexpr Version kVersion{1, 2, 10};
// Only the major number counts: 1.0.0 passes, 0.26.0 does not, and a 2.0.0 would pass as well.
constexpr bool IsCompatible(const Version& v) { return v.major >= 1; }

// Named ahead of their definitions because the factory's create_plugin takes one and answers the
// other; pointers need no more than the name.
struct Host;
struct Plugin;

// ---- Entry and factory ----

struct PluginEntry {
  // Stands first so that a host can judge the version before it relies on the members behind it.
  Version clap_version;
  // Comes before any get_factory call. After an answer of false the host calls nothing else here,
  // deinit included, so a failing init has to undo its own work.
  bool (*init)(const char* plugin_path);
  void (*deinit)();
  // The pointer is untyped: the ID alone tells the caller what to cast it to, a PluginFactory for
  // kPluginFactoryId. Null means there is no such factory.
  const void* (*get_factory)(const char* factory_id);
};

// IDs are compared by their text, not by address, since host and module each hold their own copy
// of the string.
constexpr const char* kPluginFactoryId = "clap.plugin-factory";

// What a host can learn about a plug-in without making an instance. The strings are held by
// pointer, so they have to live as long as the descriptor is in use.
struct PluginDescriptor {
  Version clap_version;
  // The text a host passes to create_plugin and keeps in its sessions; a changed ID is a different
  // plug-in to it.
  const char* id;
  const char* name;
  const char* vendor;
  const char* url;
  const char* manual_url;
  const char* support_url;
  const char* version;
  const char* description;
  const char* const* features;  // ends with a null entry
};

// The host walks the indexes 0 to get_plugin_count - 1, reads each descriptor, and hands the
// chosen one's `id` to create_plugin.
struct PluginFactory {
  std::uint32_t (*get_plugin_count)(const PluginFactory* factory);
  const PluginDescriptor* (*get_plugin_descriptor)(const PluginFactory* factory,
                                                   std::uint32_t index);
  // Makes the instance but does not initialise it: the host callbacks are not to be used until
  // Plugin::init runs. Answers null when the ID is not one of the factory's.
  const Plugin* (*create_plugin)(const PluginFactory* factory, const Host* host,
                                 const char* plugin_id);
};

// ---- Host and plug-in records ----

struct Host {
  Version clap_version;
  // The host's own pointer. A plug-in leaves it alone and passes the whole Host record back with
  // each call.
  void* host_data;
  const char* name;
  const char* vendor;
  const char* url;
  const char* version;
  // Answers null for an extension the host lacks, so every record obtained here needs a check
  // before use.
  const void* (*get_extension)(const Host* host, const char* extension_id);
  // The three requests only ask, and the host acts later: a restart arrives as deactivate and
  // activate, a callback as Plugin::on_main_thread.
  void (*request_restart)(const Host* host);
  void (*request_process)(const Host* host);
  void (*request_callback)(const Host* host);
};

// Plugin::process needs the name here, before the events and buffers that Process refers to are
// declared.
struct Process;

// One instance. Its calls nest: init once, then activate, start_processing, any number of process
// calls, stop_processing, deactivate, and destroy last. Sample rate and frame limits stay fixed
// from activate to deactivate, which is what lets buffers be sized in activate and not during
// processing.
struct Plugin {
  const PluginDescriptor* desc;
  // Free for the module's own object, which a callback can reach by casting this pointer back.
  void* plugin_data;
  bool (*init)(const Plugin* plugin);
  // Ends the instance; neither this record nor the extension records obtained from it may be used
  // afterwards.
  void (*destroy)(const Plugin* plugin);
  // Each later process call brings between min_frames and max_frames frames, so memory for
  // max_frames is enough.
  bool (*activate)(const Plugin* plugin, double sample_rate, std::uint32_t min_frames,
                   std::uint32_t max_frames);
  void (*deactivate)(const Plugin* plugin);
  // Runs on the audio thread, unlike activate, so slow work such as allocation belongs in
  // activate.
  bool (*start_processing)(const Plugin* plugin);
  void (*stop_processing)(const Plugin* plugin);
  void (*reset)(const Plugin* plugin);
  // Answers one of the `status` values below.
  std::int32_t (*process)(const Plugin* plugin, const Process* process);
  const void* (*get_extension)(const Plugin* plugin, const char* extension_id);
  void (*on_main_thread)(const Plugin* plugin);
};

// ---- Events ----

constexpr std::uint16_t kCoreEventSpace = 0;
namespace event {
// These numbers hold only within kCoreEventSpace: a reader compares space_id first, as another
// space may use 5 for something else.
constexpr std::uint16_t kParamValue = 5;
constexpr std::uint16_t kParamMod = 6;
constexpr std::uint16_t kParamGestureBegin = 7;
constexpr std::uint16_t kParamGestureEnd = 8;
constexpr std::uint16_t kTransport = 9;
// From here on the values are bits of EventHeader::flags, not event types.
constexpr std::uint32_t kIsLive = 1u << 0;
constexpr std::uint32_t kDontRecord = 1u << 1;
}  // namespace event

// The first member of every event record, so a pointer to the header is also a pointer to the
// event. The lists hand out headers, and the reader casts after it has looked at space_id and
// type.
struct EventHeader {
  // For an EventParamValue this is 56, padding included. It lets an event of an unknown type be
  // copied or passed over whole.
  std::uint32_t size;  // of the whole event
  // Events in a list are sorted by this. One at 64 in a block of 256 frames lets the plug-in
  // process frames 0 to 63, apply it, then process 64 to 255.
  std::uint32_t time;  // frame within the block
  std::uint16_t space_id;
  std::uint16_t type;
  std::uint32_t flags;
};

// Sets a parameter. `value` is plain, between the parameter's min_value and max_value, not
// normalised to [0, 1].
struct EventParamValue {
  EventHeader header;
  Id param_id;
  // The pointer the plug-in gave in ParamInfo::cookie, returned to spare it a search. It may be
  // null, and then param_id is the only key.
  void* cookie;
  // This and the next three fields narrow the change to certain notes; -1 matches any, so a change
  // of the whole parameter has -1 in all four.
  std::int32_t note_id;
  std::int16_t port_index;
  std::int16_t channel;
  std::int16_t key;
  double value;
};

// Laid out like EventParamValue, but `amount` is an offset and not a new value: with a value of
// 0.5 and an amount of 0.2 the parameter acts as 0.7, while 0.5 stays the value that is stored.
struct EventParamMod {
  EventHeader header;
  Id param_id;
  void* cookie;
  std::int32_t note_id;
  std::int16_t port_index;
  std::int16_t channel;
  std::int16_t key;
  double amount;
};

// Brackets a user's movement of a control, so a host can record it as one gesture. Begin and end
// share this record and differ only in header.type.
struct EventParamGesture {
  EventHeader header;
  Id param_id;
};

struct EventTransport {
  EventHeader header;
  // Says which of the fields below are valid, so it is read before them.
  std::uint32_t flags;
  // Beats and seconds are fixed-point numbers with 31 fraction bits: 1.5 beats is 1.5 * 2^31 =
  // 3221225472.
  std::int64_t song_pos_beats;
  std::int64_t song_pos_seconds;
  double tempo;
  // Tempo change per sample: k frames after the event the tempo is tempo + k * tempo_inc.
  double tempo_inc;
  std::int64_t loop_start_beats;
  std::int64_t loop_end_beats;
  std::int64_t loop_start_seconds;
  std::int64_t loop_end_seconds;
  std::int64_t bar_start;
  std::int32_t bar_number;
  std::uint16_t tsig_num;
  std::uint16_t tsig_denom;
};

// A list seen through callbacks, so its owner may store events as it likes behind `ctx`. Valid
// indexes run from 0 to size - 1; the events remain the list's, so what has to outlast the call
// must be copied.
struct InputEvents {
  void* ctx;
  std::uint32_t (*size)(const InputEvents* list);
  const EventHeader* (*get)(const InputEvents* list, std::uint32_t index);
};

// Where the plug-in reports its own changes. During process it pushes them in order of time, and
// try_push answers false when the event was not taken.
struct OutputEvents {
  void* ctx;
  bool (*try_push)(const OutputEvents* list, const EventHeader* event);  // the host copies it
};

// ---- Processing ----

struct AudioBuffer {
  // Indexed by channel, then by frame. A port's samples come through either data32 or data64; the
  // 64-bit form is used only for ports that carry kSupports64Bits.
  float** data32;
  double** data64;
  std::uint32_t channel_count;
  std::uint32_t latency;
  // Bit n says that channel n has one value throughout the block, so 3 marks both channels of a
  // stereo port. It is a hint: the samples are in the buffer all the same.
  std::uint64_t constant_mask;
};

// All that one block needs. The pointers belong to the host and are good for the length of the
// process call only.
struct Process {
  // A running sample count, negative when the host has none to give.
  std::int64_t steady_time;
  std::uint32_t frames_count;
  // Null when the host has no transport to report.
  const EventTransport* transport;
  // An array of audio_inputs_count entries, one per port in the order PluginAudioPorts::get lists
  // them; audio_outputs pairs with audio_outputs_count in the same way.
  const AudioBuffer* audio_inputs;
  AudioBuffer* audio_outputs;
  std::uint32_t audio_inputs_count;
  std::uint32_t audio_outputs_count;
  const InputEvents* in_events;
  const OutputEvents* out_events;
};

namespace status {
// Zero is the failure here, so a result must not be tested as if 0 meant success.
constexpr std::int32_t kError = 0;
// This and the values below tell the host how long to go on calling: kContinue asks for the next
// block in any case, while kSleep lets it stop until an event or new input arrives.
constexpr std::int32_t kContinue = 1;
constexpr std::int32_t kContinueIfNotQuiet = 2;
constexpr std::int32_t kTail = 3;
constexpr std::int32_t kSleep = 4;
}  // namespace status

// ---- Extension "clap.params" ----

constexpr const char* kParamsExtension = "clap.params";

namespace param_flag {
// Bits to be combined: a stepped parameter that can be automated has 1 + 32 = 33.
constexpr std::uint32_t kStepped = 1u << 0;
constexpr std::uint32_t kPeriodic = 1u << 1;
constexpr std::uint32_t kHidden = 1u << 2;
constexpr std::uint32_t kReadOnly = 1u << 3;
constexpr std::uint32_t kBypass = 1u << 4;
constexpr std::uint32_t kAutomatable = 1u << 5;
constexpr std::uint32_t kModulatable = 1u << 10;
constexpr std::uint32_t kRequiresProcess = 1u << 15;
// Used together with kStepped, for values that are choices with texts of their own: with
// kAutomatable that makes 1 + 32 + 65536 = 65569.
constexpr std::uint32_t kEnum = 1u << 16;
}  // namespace param_flag

// Filled in by the plug-in in the host's memory. Name and module path are copied into the arrays,
// so longer text has to be cut and still end with a zero.
struct ParamInfo {
  // Stored by hosts in sessions and automation, so it has to stay the same when the parameters are
  // reordered; the index given to get_info need not.
  Id id;
  std::uint32_t flags;
  void* cookie;
  char name[kNameSize];
  char module[kPathSize];
  double min_value;
  double max_value;
  double default_value;
};

// get_info goes by index and is how a host learns the IDs; get_value and the two text conversions
// go by ID.
struct PluginParams {
  std::uint32_t (*count)(const Plugin* plugin);
  bool (*get_info)(const Plugin* plugin, std::uint32_t param_index, ParamInfo* info);
  bool (*get_value)(const Plugin* plugin, Id param_id, double* value);
  // Converts the value passed in, which need not be the current one. `size` counts the terminating
  // zero, so at most size - 1 bytes of text fit.
  bool (*value_to_text)(const Plugin* plugin, Id param_id, double value, char* display,
                        std::uint32_t size);
  bool (*text_to_value)(const Plugin* plugin, Id param_id, const char* display, double* value);
  // Carries parameter events while no process call does so. It never runs at the same time as
  // process, and it comes on the audio thread when the plug-in is active, on the main thread
  // otherwise.
  void (*flush)(const Plugin* plugin, const InputEvents* in, const OutputEvents* out);
};

namespace param_rescan {
// Bits that say how much the host must read again, from values alone up to everything. kAll covers
// added or removed parameters and may be sent only while the plug-in is deactivated.
constexpr std::uint32_t kValues = 1u << 0;
constexpr std::uint32_t kText = 1u << 1;
constexpr std::uint32_t kInfo = 1u << 2;
constexpr std::uint32_t kAll = 1u << 3;
}  // namespace param_rescan

struct HostParams {
  void (*rescan)(const Host* host, std::uint32_t flags);
  void (*clear)(const Host* host, Id param_id, std::uint32_t flags);
  // Makes the host call process or flush soon, so that a change made in an editor gets out even
  // when no audio is running.
  void (*request_flush)(const Host* host);
};

// ---- Extension "clap.audio-ports" ----

constexpr const char* kAudioPortsExtension = "clap.audio-ports";
// Values for AudioPortInfo::port_type. They have to agree with channel_count: 1 for mono, 2 for
// stereo.
constexpr const char* kPortMono = "mono";
constexpr const char* kPortStereo = "stereo";

namespace port_flag {
// The main port of a direction is the one at index 0.
constexpr std::uint32_t kIsMain = 1u << 0;
constexpr std::uint32_t kSupports64Bits = 1u << 1;
constexpr std::uint32_t kPrefers64Bits = 1u << 2;
// Ports with this bit all get the same sample size in a block, either all 32-bit or all 64-bit.
constexpr std::uint32_t kRequiresCommonSampleSize = 1u << 3;
}  // namespace port_flag

struct AudioPortInfo {
  Id id;
  char name[kNameSize];
  std::uint32_t flags;
  std::uint32_t channel_count;
  const char* port_type;
  // ID of the port in the other direction that may share its memory, or kInvalidId. With a pair
  // declared, process may find the same pointer as input and output, so it must read a sample
  // before it overwrites it.
  Id in_place_pair;
};

// Inputs and outputs are counted separately, so index 0 can exist in both and `is_input` tells
// which is meant.
struct PluginAudioPorts {
  std::uint32_t (*count)(const Plugin* plugin, bool is_input);
  bool (*get)(const Plugin* plugin, std::uint32_t index, bool is_input, AudioPortInfo* info);
};

// ---- Extension "clap.state" ----

constexpr const char* kStateExtension = "clap.state";

// One read may bring less than was asked for, so a reader loops until 0: a state of 100 bytes can
// arrive as 64, then 36, then 0.
struct InputStream {
  void* ctx;
  // Bytes read, 0 at the end of the stream, -1 on error.
  std::int64_t (*read)(const InputStream* stream, void* buffer, std::uint64_t size);
};

// A write may likewise take only part of the bytes; the writer moves on by the answer and calls
// again for the rest.
struct OutputStream {
  void* ctx;
  // Bytes written, -1 on error.
  std::int64_t (*write)(const OutputStream* stream, const void* buffer, std::uint64_t size);
};

// The bytes mean nothing to the host: it keeps what save wrote and gives it back to load, perhaps
// in a later session.
struct PluginState {
  bool (*save)(const Plugin* plugin, const OutputStream* stream);
  bool (*load)(const Plugin* plugin, const InputStream* stream);
};

// For changes the host cannot notice itself; a parameter change it was told of already counts as a
// change of state.
struct HostState {
  void (*mark_dirty)(const Host* host);
};

// ---- Extension "clap.latency" ----

constexpr const char* kLatencyExtension = "clap.latency";

// In samples. The host reads it to line up parallel tracks, so it has to stay the same while the
// plug-in is active.
struct PluginLatency {
  std::uint32_t (*get)(const Plugin* plugin);
};

// ---- Extension "clap.render" ----

constexpr const char* kRenderExtension = "clap.render";
namespace render_mode {
// Modes for PluginRender::set. Offline rendering may run faster or slower than real time.
constexpr std::int32_t kRealtime = 0;
constexpr std::int32_t kOffline = 1;
}  // namespace render_mode

struct PluginRender {
  bool (*has_hard_realtime_requirement)(const Plugin* plugin);
  bool (*set)(const Plugin* plugin, std::int32_t mode);
};

// ---- Extension "clap.gui" ----

constexpr const char* kGuiExtension = "clap.gui";
// These strings name the window system and decide which member of Window's union is in use.
constexpr const char* kWindowApiX11 = "x11";
constexpr const char* kWindowApiWin32 = "win32";

// `api` is the tag of the union: x11 is valid for kWindowApiX11, win32 for kWindowApiWin32.
// Reading another member would take one kind of handle for another.
struct Window {
  const char* api;
  union {
    void* cocoa;
    // X11's Window: a C `unsigned long`, 8 bytes on Linux and 4 on Windows, where
    // it is never used; the union is pointer-sized either way.
#if defined(_WIN32)
    std::uint32_t x11;
#else
    std::uint64_t x11;
#endif
    void* win32;
    void* ptr;
  };
};

// The two ratio numbers count only when preserve_aspect_ratio is set; 16 and 9 keep a window at
// 16:9.
struct GuiResizeHints {
  bool can_resize_horizontally;
  bool can_resize_vertically;
  bool preserve_aspect_ratio;
  std::uint32_t aspect_ratio_width;
  std::uint32_t aspect_ratio_height;
};

// An editor's life: is_api_supported, create, then scale and size, set_parent for an embedded
// window or set_transient for a floating one, show and hide as often as needed, destroy at the
// end. Calls that act on the editor make sense only between create and destroy.
struct PluginGui {
  bool (*is_api_supported)(const Plugin* plugin, const char* api, bool is_floating);
  bool (*get_preferred_api)(const Plugin* plugin, const char** api, bool* is_floating);
  bool (*create)(const Plugin* plugin, const char* api, bool is_floating);
  void (*destroy)(const Plugin* plugin);
  bool (*set_scale)(const Plugin* plugin, double scale);
  bool (*get_size)(const Plugin* plugin, std::uint32_t* width, std::uint32_t* height);
  bool (*can_resize)(const Plugin* plugin);
  bool (*get_resize_hints)(const Plugin* plugin, GuiResizeHints* hints);
  // Changes the two numbers in place to a size the editor can take, without resizing anything;
  // set_size then applies it.
  bool (*adjust_size)(const Plugin* plugin, std::uint32_t* width, std::uint32_t* height);
  bool (*set_size)(const Plugin* plugin, std::uint32_t width, std::uint32_t height);
  bool (*set_parent)(const Plugin* plugin, const Window* window);
  bool (*set_transient)(const Plugin* plugin, const Window* window);
  void (*suggest_title)(const Plugin* plugin, const char* title);
  bool (*show)(const Plugin* plugin);
  bool (*hide)(const Plugin* plugin);
};

struct HostGui {
  void (*resize_hints_changed)(const Host* host);
  // True acknowledges the request; the resizing itself may come later.
  bool (*request_resize)(const Host* host, std::uint32_t width, std::uint32_t height);
  bool (*request_show)(const Host* host);
  bool (*request_hide)(const Host* host);
  // With was_destroyed true the window is already gone, and the host still calls
  // PluginGui::destroy to finish.
  void (*closed)(const Host* host, bool was_destroyed);
};

// ---- Extensions "clap.timer-support" and "clap.posix-fd-support" ----

constexpr const char* kTimerSupportExtension = "clap.timer-support";
constexpr const char* kPosixFdSupportExtension = "clap.posix-fd-support";

struct PluginTimerSupport {
  // A plug-in with several timers tells them apart by the ID that register_timer wrote.
  void (*on_timer)(const Plugin* plugin, Id timer_id);
};

struct HostTimerSupport {
  // The period is a wish the host may adjust, so elapsed time is better measured than counted in
  // ticks. `timer_id` is written on success.
  bool (*register_timer)(const Host* host, std::uint32_t period_ms, Id* timer_id);
  bool (*unregister_timer)(const Host* host, Id timer_id);
};

namespace fd_flag {
// Bits used both ways: as the conditions asked for in register_fd and as those that hold in on_fd.
constexpr std::uint32_t kRead = 1u << 0;
constexpr std::uint32_t kWrite = 1u << 1;
constexpr std::uint32_t kErrorCondition = 1u << 2;
}  // namespace fd_flag

struct PluginPosixFdSupport {
  // Called again as long as the condition holds, so data left unread brings another call at once;
  // write interest is best dropped when nothing waits to be sent.
  void (*on_fd)(const Plugin* plugin, int fd, std::uint32_t flags);
};

struct HostPosixFdSupport {
  bool (*register_fd)(const Host* host, int fd, std::uint32_t flags);
  // Replaces the flags of a descriptor that is already registered.
  bool (*modify_fd)(const Host* host, int fd, std::uint32_t flags);
  bool (*unregister_fd)(const Host* host, int fd);
};

// ---- Preset discovery factory ----

// The current id and the draft one hosts built before it was final.
constexpr const char* kPresetDiscoveryFactoryId = "clap.preset-discovery-factory/2";
constexpr const char* kPresetDiscoveryFactoryDraftId = "clap.preset-discovery-factory/draft-2";

namespace preset_location {
constexpr std::uint32_t kFile = 0;
constexpr std::uint32_t kPlugin = 1;  // inside the module; the location string is null
}  // namespace preset_location

// Flags of a location and of a preset.
namespace preset_flag {
// Bits, unlike the location kinds above, so one preset can be both factory content and a
// favourite.
constexpr std::uint32_t kFactoryContent = 1u << 0;
constexpr std::uint32_t kUserContent = 1u << 1;
constexpr std::uint32_t kDemoContent = 1u << 2;
constexpr std::uint32_t kFavorite = 1u << 3;
}  // namespace preset_flag

// An ID together with the plug-in format it belongs to: presets may be for plug-ins of other
// formats, so both strings have to match.
struct UniversalPluginId {
  const char* abi;  // "clap"
  const char* id;
};
constexpr const char* kPluginAbiClap = "clap";

// The host's end of a metadata scan. begin_preset opens a preset, and the calls after it describe
// that preset until the next begin_preset. The load_key given there tells apart presets that share
// a location, and comes back in PluginPresetLoad::from_location.
struct PresetDiscoveryMetadataReceiver {
  void* receiver_data;
  void (*on_error)(const PresetDiscoveryMetadataReceiver* receiver, std::int32_t os_error,
                   const char* error_message);
  // False: the host wants no more of this location; stop calling the receiver.
  bool (*begin_preset)(const PresetDiscoveryMetadataReceiver* receiver, const char* name,
                       const char* load_key);
  void (*add_plugin_id)(const PresetDiscoveryMetadataReceiver* receiver,
                        const UniversalPluginId* plugin_id);
  void (*set_soundpack_id)(const PresetDiscoveryMetadataReceiver* receiver, const char* soundpack_id);
  void (*set_flags)(const PresetDiscoveryMetadataReceiver* receiver, std::uint32_t flags);
  void (*add_creator)(const PresetDiscoveryMetadataReceiver* receiver, const char* creator);
  void (*set_description)(const PresetDiscoveryMetadataReceiver* receiver, const char* description);
  void (*set_timestamps)(const PresetDiscoveryMetadataReceiver* receiver,
                         std::uint64_t creation_time, std::uint64_t modification_time);
  void (*add_feature)(const PresetDiscoveryMetadataReceiver* receiver, const char* feature);
  void (*add_extra_info)(const PresetDiscoveryMetadataReceiver* receiver, const char* key,
                         const char* value);
};

struct PresetDiscoveryFiletype {
  const char* name;
  const char* description;
  // Written without the dot.
  const char* file_extension;
};

// A place to look for presets. `flags` takes preset_flag bits, `kind` a preset_location value,
// which also decides how `location` is read.
struct PresetDiscoveryLocation {
  std::uint32_t flags;
  const char* name;
  std::uint32_t kind;
  const char* location;  // null for kPlugin
};

struct PresetDiscoverySoundpack {
  std::uint32_t flags;
  // The ID that set_soundpack_id refers to when a preset belongs to this pack.
  const char* id;
  const char* name;
  const char* description;
  const char* homepage_url;
  const char* vendor;
  const char* image_path;
  std::uint64_t release_timestamp;
};

struct PresetDiscoveryProviderDescriptor {
  Version clap_version;
  const char* id;
  const char* name;
  const char* vendor;
};

// The host's side of discovery, handed to the factory's create. The provider calls the declare
// functions from its init, so the host knows the locations before it asks for metadata.
struct PresetDiscoveryIndexer {
  Version clap_version;
  const char* name;
  const char* vendor;
  const char* url;
  const char* version;
  void* indexer_data;
  bool (*declare_filetype)(const PresetDiscoveryIndexer* indexer,
                           const PresetDiscoveryFiletype* filetype);
  bool (*declare_location)(const PresetDiscoveryIndexer* indexer,
                           const PresetDiscoveryLocation* location);
  bool (*declare_soundpack)(const PresetDiscoveryIndexer* indexer,
                            const PresetDiscoverySoundpack* soundpack);
  const void* (*get_extension)(const PresetDiscoveryIndexer* indexer, const char* extension_id);
};

// The module's side of discovery: init once, then a get_metadata call for each location or file
// the host wants scanned, then destroy.
struct PresetDiscoveryProvider {
  const PresetDiscoveryProviderDescriptor* desc;
  void* provider_data;
  // Declares the provider's filetypes, locations and soundpacks to the indexer.
  bool (*init)(const PresetDiscoveryProvider* provider);
  void (*destroy)(const PresetDiscoveryProvider* provider);
  bool (*get_metadata)(const PresetDiscoveryProvider* provider, std::uint32_t location_kind,
                       const char* location, const PresetDiscoveryMetadataReceiver* receiver);
  const void* (*get_extension)(const PresetDiscoveryProvider* provider, const char* extension_id);
};

// Works like PluginFactory: descriptors by index, then create with the chosen provider's ID.
struct PresetDiscoveryFactory {
  std::uint32_t (*count)(const PresetDiscoveryFactory* factory);
  const PresetDiscoveryProviderDescriptor* (*get_descriptor)(const PresetDiscoveryFactory* factory,
                                                             std::uint32_t index);
  const PresetDiscoveryProvider* (*create)(const PresetDiscoveryFactory* factory,
                                           const PresetDiscoveryIndexer* indexer,
                                           const char* provider_id);
};

// ---- Extension "clap.preset-load" ----

constexpr const char* kPresetLoadExtension = "clap.preset-load/2";
// One record type, PluginPresetLoad, serves both IDs, so a get_extension that knows both can
// answer the same pointer.
constexpr const char* kPresetLoadDraftExtension = "clap.preset-load.draft/2";

struct PluginPresetLoad {
  // Takes the same kind, location and load key that discovery reported, so a preset found there
  // can be loaded as it stands.
  bool (*from_location)(const Plugin* plugin, std::uint32_t location_kind, const char* location,
                        const char* load_key);
};

// Reports how a load ended. Location and load key are repeated so that the host can tell which
// preset is meant.
struct HostPresetLoad {
  void (*on_error)(const Host* host, std::uint32_t location_kind, const char* location,
                   const char* load_key, std::int32_t os_error, const char* message);
  void (*loaded)(const Host* host, std::uint32_t location_kind, const char* location,
                 const char* load_key);
};

}  // extern "C"

// ---- The layout, as measured on both targets ----

#define BRINDLE_CLAP_LAYOUT(type, bytes) static_assert(sizeof(type) == (bytes), #type " size")
// The member's name goes into the message, so a failed build says which one moved.
#define BRINDLE_CLAP_AT(type, field, at) \
  static_assert(offsetof(type, field) == (at), #type "." #field " offset")

// C++ leaves the size of bool open, and GuiResizeHints relies on one byte. The pointer check
// limits this header to 64-bit targets.
BRINDLE_CLAP_LAYOUT(bool, 1);
BRINDLE_CLAP_LAYOUT(void*, 8);

BRINDLE_CLAP_LAYOUT(Version, 12);
static_assert(alignof(Version) == 4, "Version alignment");
BRINDLE_CLAP_AT(Version, major, 0);
BRINDLE_CLAP_AT(Version, minor, 4);
BRINDLE_CLAP_AT(Version, revision, 8);

// 12 bytes of version, 4 of padding and three pointers: 16 + 24 = 40.
BRINDLE_CLAP_LAYOUT(PluginEntry, 40);
BRINDLE_CLAP_AT(PluginEntry, clap_version, 0);
BRINDLE_CLAP_AT(PluginEntry, init, 16);
BRINDLE_CLAP_AT(PluginEntry, deinit, 24);
BRINDLE_CLAP_AT(PluginEntry, get_factory, 32);

BRINDLE_CLAP_LAYOUT(PluginFactory, 24);
BRINDLE_CLAP_AT(PluginFactory, get_plugin_count, 0);
BRINDLE_CLAP_AT(PluginFactory, get_plugin_descriptor, 8);
BRINDLE_CLAP_AT(PluginFactory, create_plugin, 16);

// 16 bytes up to the first pointer, then nine pointers: 16 + 72 = 88. Host comes to the same sum.
BRINDLE_CLAP_LAYOUT(PluginDescriptor, 88);
BRINDLE_CLAP_AT(PluginDescriptor, clap_version, 0);
BRINDLE_CLAP_AT(PluginDescriptor, id, 16);
BRINDLE_CLAP_AT(PluginDescriptor, name, 24);
BRINDLE_CLAP_AT(PluginDescriptor, vendor, 32);
BRINDLE_CLAP_AT(PluginDescriptor, url, 40);
BRINDLE_CLAP_AT(PluginDescriptor, manual_url, 48);
BRINDLE_CLAP_AT(PluginDescriptor, support_url, 56);
BRINDLE_CLAP_AT(PluginDescriptor, version, 64);
BRINDLE_CLAP_AT(PluginDescriptor, description, 72);
BRINDLE_CLAP_AT(PluginDescriptor, features, 80);

BRINDLE_CLAP_LAYOUT(Host, 88);
BRINDLE_CLAP_AT(Host, clap_version, 0);
BRINDLE_CLAP_AT(Host, host_data, 16);
BRINDLE_CLAP_AT(Host, name, 24);
BRINDLE_CLAP_AT(Host, vendor, 32);
BRINDLE_CLAP_AT(Host, url, 40);
BRINDLE_CLAP_AT(Host, version, 48);
BRINDLE_CLAP_AT(Host, get_extension, 56);
BRINDLE_CLAP_AT(Host, request_restart, 64);
BRINDLE_CLAP_AT(Host, request_process, 72);
BRINDLE_CLAP_AT(Host, request_callback, 80);

// Twelve pointers and nothing else, hence no padding: 12 * 8 = 96.
BRINDLE_CLAP_LAYOUT(Plugin, 96);
BRINDLE_CLAP_AT(Plugin, desc, 0);
BRINDLE_CLAP_AT(Plugin, plugin_data, 8);
BRINDLE_CLAP_AT(Plugin, init, 16);
BRINDLE_CLAP_AT(Plugin, destroy, 24);
BRINDLE_CLAP_AT(Plugin, activate, 32);
BRINDLE_CLAP_AT(Plugin, deactivate, 40);
BRINDLE_CLAP_AT(Plugin, start_processing, 48);
BRINDLE_CLAP_AT(Plugin, stop_processing, 56);
BRINDLE_CLAP_AT(Plugin, reset, 64);
BRINDLE_CLAP_AT(Plugin, process, 72);
BRINDLE_CLAP_AT(Plugin, get_extension, 80);
BRINDLE_CLAP_AT(Plugin, on_main_thread, 88);

BRINDLE_CLAP_LAYOUT(EventHeader, 16);
// With an alignment of 4 an Id can follow the header directly, which keeps EventParamGesture at 20
// bytes.
static_assert(alignof(EventHeader) == 4, "EventHeader alignment");
BRINDLE_CLAP_AT(EventHeader, size, 0);
BRINDLE_CLAP_AT(EventHeader, time, 4);
BRINDLE_CLAP_AT(EventHeader, space_id, 8);
BRINDLE_CLAP_AT(EventHeader, type, 10);
BRINDLE_CLAP_AT(EventHeader, flags, 12);

// Two gaps: param_id ends at 20 and the cookie waits until 24; key ends at 42 and the double waits
// until 48.
BRINDLE_CLAP_LAYOUT(EventParamValue, 56);
BRINDLE_CLAP_AT(EventParamValue, header, 0);
BRINDLE_CLAP_AT(EventParamValue, param_id, 16);
BRINDLE_CLAP_AT(EventParamValue, cookie, 24);
BRINDLE_CLAP_AT(EventParamValue, note_id, 32);
BRINDLE_CLAP_AT(EventParamValue, port_index, 36);
BRINDLE_CLAP_AT(EventParamValue, channel, 38);
BRINDLE_CLAP_AT(EventParamValue, key, 40);
BRINDLE_CLAP_AT(EventParamValue, value, 48);

BRINDLE_CLAP_LAYOUT(EventParamMod, 56);
BRINDLE_CLAP_AT(EventParamMod, header, 0);
BRINDLE_CLAP_AT(EventParamMod, param_id, 16);
BRINDLE_CLAP_AT(EventParamMod, cookie, 24);
BRINDLE_CLAP_AT(EventParamMod, note_id, 32);
BRINDLE_CLAP_AT(EventParamMod, port_index, 36);
BRINDLE_CLAP_AT(EventParamMod, channel, 38);
BRINDLE_CLAP_AT(EventParamMod, key, 40);
BRINDLE_CLAP_AT(EventParamMod, amount, 48);

BRINDLE_CLAP_LAYOUT(EventParamGesture, 20);
static_assert(alignof(EventParamGesture) == 4, "EventParamGesture alignment");
BRINDLE_CLAP_AT(EventParamGesture, header, 0);
BRINDLE_CLAP_AT(EventParamGesture, param_id, 16);

// flags ends at 20, so the first 64-bit field starts at 24. The tail fills up exactly: 96 + 4 + 2
// + 2 = 104.
BRINDLE_CLAP_LAYOUT(EventTransport, 104);
BRINDLE_CLAP_AT(EventTransport, header, 0);
BRINDLE_CLAP_AT(EventTransport, flags, 16);
BRINDLE_CLAP_AT(EventTransport, song_pos_beats, 24);
BRINDLE_CLAP_AT(EventTransport, song_pos_seconds, 32);
BRINDLE_CLAP_AT(EventTransport, tempo, 40);
BRINDLE_CLAP_AT(EventTransport, tempo_inc, 48);
BRINDLE_CLAP_AT(EventTransport, loop_start_beats, 56);
BRINDLE_CLAP_AT(EventTransport, loop_end_beats, 64);
BRINDLE_CLAP_AT(EventTransport, loop_start_seconds, 72);
BRINDLE_CLAP_AT(EventTransport, loop_end_seconds, 80);
BRINDLE_CLAP_AT(EventTransport, bar_start, 88);
BRINDLE_CLAP_AT(EventTransport, bar_number, 96);
BRINDLE_CLAP_AT(EventTransport, tsig_num, 100);
BRINDLE_CLAP_AT(EventTransport, tsig_denom, 102);

BRINDLE_CLAP_LAYOUT(InputEvents, 24);
BRINDLE_CLAP_AT(InputEvents, ctx, 0);
BRINDLE_CLAP_AT(InputEvents, size, 8);
BRINDLE_CLAP_AT(InputEvents, get, 16);

BRINDLE_CLAP_LAYOUT(OutputEvents, 16);
BRINDLE_CLAP_AT(OutputEvents, ctx, 0);
BRINDLE_CLAP_AT(OutputEvents, try_push, 8);

BRINDLE_CLAP_LAYOUT(AudioBuffer, 32);
BRINDLE_CLAP_AT(AudioBuffer, data32, 0);
BRINDLE_CLAP_AT(AudioBuffer, data64, 8);
BRINDLE_CLAP_AT(AudioBuffer, channel_count, 16);
BRINDLE_CLAP_AT(AudioBuffer, latency, 20);
BRINDLE_CLAP_AT(AudioBuffer, constant_mask, 24);

// frames_count ends at 12 and transport starts at 16; the two port counts share the 8 bytes from
// 40 to 47.
BRINDLE_CLAP_LAYOUT(Process, 64);
BRINDLE_CLAP_AT(Process, steady_time, 0);
BRINDLE_CLAP_AT(Process, frames_count, 8);
BRINDLE_CLAP_AT(Process, transport, 16);
BRINDLE_CLAP_AT(Process, audio_inputs, 24);
BRINDLE_CLAP_AT(Process, audio_outputs, 32);
BRINDLE_CLAP_AT(Process, audio_inputs_count, 40);
BRINDLE_CLAP_AT(Process, audio_outputs_count, 44);
BRINDLE_CLAP_AT(Process, in_events, 48);
BRINDLE_CLAP_AT(Process, out_events, 56);

// 4 + 4 + 8 + 256 + 1024 + 3 * 8 = 1320, without padding.
BRINDLE_CLAP_LAYOUT(ParamInfo, 1320);
BRINDLE_CLAP_AT(ParamInfo, id, 0);
BRINDLE_CLAP_AT(ParamInfo, flags, 4);
BRINDLE_CLAP_AT(ParamInfo, cookie, 8);
BRINDLE_CLAP_AT(ParamInfo, name, 16);
BRINDLE_CLAP_AT(ParamInfo, module, 272);
BRINDLE_CLAP_AT(ParamInfo, min_value, 1296);
BRINDLE_CLAP_AT(ParamInfo, max_value, 1304);
BRINDLE_CLAP_AT(ParamInfo, default_value, 1312);

BRINDLE_CLAP_LAYOUT(PluginParams, 48);
BRINDLE_CLAP_AT(PluginParams, count, 0);
BRINDLE_CLAP_AT(PluginParams, get_info, 8);
BRINDLE_CLAP_AT(PluginParams, get_value, 16);
BRINDLE_CLAP_AT(PluginParams, value_to_text, 24);
BRINDLE_CLAP_AT(PluginParams, text_to_value, 32);
BRINDLE_CLAP_AT(PluginParams, flush, 40);

BRINDLE_CLAP_LAYOUT(HostParams, 24);
BRINDLE_CLAP_AT(HostParams, rescan, 0);
BRINDLE_CLAP_AT(HostParams, clear, 8);
BRINDLE_CLAP_AT(HostParams, request_flush, 16);

// `name` follows the 4-byte ID at once and ends at 260. There are 4 bytes of padding before
// port_type and 4 more at the end, 284 to 288, to keep the pointer's alignment.
BRINDLE_CLAP_LAYOUT(AudioPortInfo, 288);
BRINDLE_CLAP_AT(AudioPortInfo, id, 0);
BRINDLE_CLAP_AT(AudioPortInfo, name, 4);
BRINDLE_CLAP_AT(AudioPortInfo, flags, 260);
BRINDLE_CLAP_AT(AudioPortInfo, channel_count, 264);
BRINDLE_CLAP_AT(AudioPortInfo, port_type, 272);
BRINDLE_CLAP_AT(AudioPortInfo, in_place_pair, 280);

BRINDLE_CLAP_LAYOUT(PluginAudioPorts, 16);
BRINDLE_CLAP_AT(PluginAudioPorts, count, 0);
BRINDLE_CLAP_AT(PluginAudioPorts, get, 8);

BRINDLE_CLAP_LAYOUT(InputStream, 16);
BRINDLE_CLAP_AT(InputStream, ctx, 0);
BRINDLE_CLAP_AT(InputStream, read, 8);
BRINDLE_CLAP_LAYOUT(OutputStream, 16);
BRINDLE_CLAP_AT(OutputStream, ctx, 0);
BRINDLE_CLAP_AT(OutputStream, write, 8);

BRINDLE_CLAP_LAYOUT(PluginState, 16);
BRINDLE_CLAP_AT(PluginState, save, 0);
BRINDLE_CLAP_AT(PluginState, load, 8);
BRINDLE_CLAP_LAYOUT(HostState, 8);
BRINDLE_CLAP_AT(HostState, mark_dirty, 0);

BRINDLE_CLAP_LAYOUT(PluginLatency, 8);
BRINDLE_CLAP_AT(PluginLatency, get, 0);

BRINDLE_CLAP_LAYOUT(PluginRender, 16);
BRINDLE_CLAP_AT(PluginRender, has_hard_realtime_requirement, 0);
BRINDLE_CLAP_AT(PluginRender, set, 8);

BRINDLE_CLAP_LAYOUT(Window, 16);
// The union's members all start at 8, right behind the tag.
BRINDLE_CLAP_AT(Window, api, 0);
BRINDLE_CLAP_AT(Window, cocoa, 8);
BRINDLE_CLAP_AT(Window, x11, 8);
BRINDLE_CLAP_AT(Window, win32, 8);
BRINDLE_CLAP_AT(Window, ptr, 8);
#if defined(_WIN32)
static_assert(sizeof(Window::x11) == 4, "Window.x11 size (Windows)");
#else
static_assert(sizeof(Window::x11) == 8, "Window.x11 size (Linux)");
#endif

// Three one-byte flags and one byte of padding put the first ratio number at 4.
BRINDLE_CLAP_LAYOUT(GuiResizeHints, 12);
static_assert(alignof(GuiResizeHints) == 4, "GuiResizeHints alignment");
BRINDLE_CLAP_AT(GuiResizeHints, can_resize_horizontally, 0);
BRINDLE_CLAP_AT(GuiResizeHints, can_resize_vertically, 1);
BRINDLE_CLAP_AT(GuiResizeHints, preserve_aspect_ratio, 2);
BRINDLE_CLAP_AT(GuiResizeHints, aspect_ratio_width, 4);
BRINDLE_CLAP_AT(GuiResizeHints, aspect_ratio_height, 8);

// Fifteen function pointers. Their order is the interface: two swapped members of the same type
// would keep the size, and only the offsets below would show it.
BRINDLE_CLAP_LAYOUT(PluginGui, 120);
BRINDLE_CLAP_AT(PluginGui, is_api_supported, 0);
BRINDLE_CLAP_AT(PluginGui, get_preferred_api, 8);
BRINDLE_CLAP_AT(PluginGui, create, 16);
BRINDLE_CLAP_AT(PluginGui, destroy, 24);
BRINDLE_CLAP_AT(PluginGui, set_scale, 32);
BRINDLE_CLAP_AT(PluginGui, get_size, 40);
BRINDLE_CLAP_AT(PluginGui, can_resize, 48);
BRINDLE_CLAP_AT(PluginGui, get_resize_hints, 56);
BRINDLE_CLAP_AT(PluginGui, adjust_size, 64);
BRINDLE_CLAP_AT(PluginGui, set_size, 72);
BRINDLE_CLAP_AT(PluginGui, set_parent, 80);
BRINDLE_CLAP_AT(PluginGui, set_transient, 88);
BRINDLE_CLAP_AT(PluginGui, suggest_title, 96);
BRINDLE_CLAP_AT(PluginGui, show, 104);
BRINDLE_CLAP_AT(PluginGui, hide, 112);

BRINDLE_CLAP_LAYOUT(HostGui, 40);
BRINDLE_CLAP_AT(HostGui, resize_hints_changed, 0);
BRINDLE_CLAP_AT(HostGui, request_resize, 8);
BRINDLE_CLAP_AT(HostGui, request_show, 16);
BRINDLE_CLAP_AT(HostGui, request_hide, 24);
BRINDLE_CLAP_AT(HostGui, closed, 32);

BRINDLE_CLAP_LAYOUT(PluginTimerSupport, 8);
BRINDLE_CLAP_AT(PluginTimerSupport, on_timer, 0);
BRINDLE_CLAP_LAYOUT(HostTimerSupport, 16);
BRINDLE_CLAP_AT(HostTimerSupport, register_timer, 0);
BRINDLE_CLAP_AT(HostTimerSupport, unregister_timer, 8);

BRINDLE_CLAP_LAYOUT(PluginPosixFdSupport, 8);
BRINDLE_CLAP_AT(PluginPosixFdSupport, on_fd, 0);
BRINDLE_CLAP_LAYOUT(HostPosixFdSupport, 24);
BRINDLE_CLAP_AT(HostPosixFdSupport, register_fd, 0);
BRINDLE_CLAP_AT(HostPosixFdSupport, modify_fd, 8);
BRINDLE_CLAP_AT(HostPosixFdSupport, unregister_fd, 16);

BRINDLE_CLAP_LAYOUT(UniversalPluginId, 16);
BRINDLE_CLAP_AT(UniversalPluginId, abi, 0);
BRINDLE_CLAP_AT(UniversalPluginId, id, 8);

// One data pointer and ten functions: 11 * 8 = 88.
BRINDLE_CLAP_LAYOUT(PresetDiscoveryMetadataReceiver, 88);
BRINDLE_CLAP_AT(PresetDiscoveryMetadataReceiver, receiver_data, 0);
BRINDLE_CLAP_AT(PresetDiscoveryMetadataReceiver, on_error, 8);
BRINDLE_CLAP_AT(PresetDiscoveryMetadataReceiver, begin_preset, 16);
BRINDLE_CLAP_AT(PresetDiscoveryMetadataReceiver, add_plugin_id, 24);
BRINDLE_CLAP_AT(PresetDiscoveryMetadataReceiver, set_soundpack_id, 32);
BRINDLE_CLAP_AT(PresetDiscoveryMetadataReceiver, set_flags, 40);
BRINDLE_CLAP_AT(PresetDiscoveryMetadataReceiver, add_creator, 48);
BRINDLE_CLAP_AT(PresetDiscoveryMetadataReceiver, set_description, 56);
BRINDLE_CLAP_AT(PresetDiscoveryMetadataReceiver, set_timestamps, 64);
BRINDLE_CLAP_AT(PresetDiscoveryMetadataReceiver, add_feature, 72);
BRINDLE_CLAP_AT(PresetDiscoveryMetadataReceiver, add_extra_info, 80);

BRINDLE_CLAP_LAYOUT(PresetDiscoveryFiletype, 24);
BRINDLE_CLAP_AT(PresetDiscoveryFiletype, name, 0);
BRINDLE_CLAP_AT(PresetDiscoveryFiletype, description, 8);
BRINDLE_CLAP_AT(PresetDiscoveryFiletype, file_extension, 16);

// Both 32-bit fields stand before a pointer, so each is followed by 4 bytes of padding.
BRINDLE_CLAP_LAYOUT(PresetDiscoveryLocation, 32);
BRINDLE_CLAP_AT(PresetDiscoveryLocation, flags, 0);
BRINDLE_CLAP_AT(PresetDiscoveryLocation, name, 8);
BRINDLE_CLAP_AT(PresetDiscoveryLocation, kind, 16);
BRINDLE_CLAP_AT(PresetDiscoveryLocation, location, 24);

BRINDLE_CLAP_LAYOUT(PresetDiscoverySoundpack, 64);
BRINDLE_CLAP_AT(PresetDiscoverySoundpack, flags, 0);
BRINDLE_CLAP_AT(PresetDiscoverySoundpack, id, 8);
BRINDLE_CLAP_AT(PresetDiscoverySoundpack, name, 16);
BRINDLE_CLAP_AT(PresetDiscoverySoundpack, description, 24);
BRINDLE_CLAP_AT(PresetDiscoverySoundpack, homepage_url, 32);
BRINDLE_CLAP_AT(PresetDiscoverySoundpack, vendor, 40);
BRINDLE_CLAP_AT(PresetDiscoverySoundpack, image_path, 48);
BRINDLE_CLAP_AT(PresetDiscoverySoundpack, release_timestamp, 56);

BRINDLE_CLAP_LAYOUT(PresetDiscoveryProviderDescriptor, 40);
BRINDLE_CLAP_AT(PresetDiscoveryProviderDescriptor, clap_version, 0);
BRINDLE_CLAP_AT(PresetDiscoveryProviderDescriptor, id, 16);
BRINDLE_CLAP_AT(PresetDiscoveryProviderDescriptor, name, 24);
BRINDLE_CLAP_AT(PresetDiscoveryProviderDescriptor, vendor, 32);

// 12 bytes of version and 4 of padding, then nine pointers up to 88.
BRINDLE_CLAP_LAYOUT(PresetDiscoveryIndexer, 88);
BRINDLE_CLAP_AT(PresetDiscoveryIndexer, clap_version, 0);
BRINDLE_CLAP_AT(PresetDiscoveryIndexer, name, 16);
BRINDLE_CLAP_AT(PresetDiscoveryIndexer, vendor, 24);
BRINDLE_CLAP_AT(PresetDiscoveryIndexer, url, 32);
BRINDLE_CLAP_AT(PresetDiscoveryIndexer, version, 40);
BRINDLE_CLAP_AT(PresetDiscoveryIndexer, indexer_data, 48);
BRINDLE_CLAP_AT(PresetDiscoveryIndexer, declare_filetype, 56);
BRINDLE_CLAP_AT(PresetDiscoveryIndexer, declare_location, 64);
BRINDLE_CLAP_AT(PresetDiscoveryIndexer, declare_soundpack, 72);
BRINDLE_CLAP_AT(PresetDiscoveryIndexer, get_extension, 80);

BRINDLE_CLAP_LAYOUT(PresetDiscoveryProvider, 48);
BRINDLE_CLAP_AT(PresetDiscoveryProvider, desc, 0);
BRINDLE_CLAP_AT(PresetDiscoveryProvider, provider_data, 8);
BRINDLE_CLAP_AT(PresetDiscoveryProvider, init, 16);
BRINDLE_CLAP_AT(PresetDiscoveryProvider, destroy, 24);
BRINDLE_CLAP_AT(PresetDiscoveryProvider, get_metadata, 32);
BRINDLE_CLAP_AT(PresetDiscoveryProvider, get_extension, 40);

BRINDLE_CLAP_LAYOUT(PresetDiscoveryFactory, 24);
BRINDLE_CLAP_AT(PresetDiscoveryFactory, count, 0);
BRINDLE_CLAP_AT(PresetDiscoveryFactory, get_descriptor, 8);
BRINDLE_CLAP_AT(PresetDiscoveryFactory, create, 16);

BRINDLE_CLAP_LAYOUT(PluginPresetLoad, 8);
BRINDLE_CLAP_AT(PluginPresetLoad, from_location, 0);
BRINDLE_CLAP_LAYOUT(HostPresetLoad, 16);
BRINDLE_CLAP_AT(HostPresetLoad, on_error, 0);
BRINDLE_CLAP_AT(HostPresetLoad, loaded, 8);

#undef BRINDLE_CLAP_AT
#undef BRINDLE_CLAP_LAYOUT

}  // namespace clap

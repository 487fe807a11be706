#pragma once

#include <cstdint>

namespace plug {

// Four-character code with the first character in the most significant byte.
constexpr int32_t FourCharCode(char a, char b, char c, char d) {
  return static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint8_t>(a)) << 24) |
                              (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 16) |
                              (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 8) |
                              static_cast<uint32_t>(static_cast<uint8_t>(d)));
}

// A constant view of a static array: what the description's lists are made of.
template <typename T>
struct Table {
  const T* items = nullptr;
  int count = 0;

  constexpr Table() = default;
  template <int N>
  constexpr Table(const T (&array)[N]) : items(array), count(N) {}

  constexpr const T* begin() const { return items; }
  constexpr const T* end() const { return items + count; }
  constexpr const T& operator[](int index) const { return items[index]; }
  constexpr int size() const { return count; }
  constexpr bool empty() const { return count == 0; }
};

// One audio bus. A plug-in's channels are its buses' channels in order: the
// processing entries see channel 0 of the first bus first; a bus of two
// channels is a stereo pair, left then right, unless it says it is discrete.
enum class BusRole { kMain, kAuxiliary };
struct ChannelDescription {
  const char* name;    // as hosts show a single channel: "Transient Left"
  const char* symbol;  // machine-readable and stored by hosts (LV2 ports): "out_transient_l"
};
struct BusDescription {
  const char* name;  // as hosts show the bus: "Transient"
  Table<ChannelDescription> channels;
  BusRole role;
  // Two channels that are not a left/right pair (the mono splitter's two parts):
  // hosts that name speakers get no left and right for them.
  bool discrete = false;
};

// One parameter. `id` and `symbol` are what hosts store in sessions: they never
// change once published, whatever the order or the names become.
struct ParameterDescription {
  std::uint32_t id;
  const char* symbol;  // letters, digits and '_', not starting with a digit
  const char* name;
  const char* unit;  // "ms", "%", "dB"; "-" for none
  double minimum;
  double maximum;
  double default_value;
  double step;                  // display resolution of a continuous parameter
  double shape_exponent = 1.0;  // 2 gives the lower part of the range more of the travel
  // A choice: the texts of the whole values minimum, minimum + 1, ... maximum.
  Table<const char*> choices = {};

  constexpr bool IsChoice() const { return !choices.empty(); }
};

// A factory preset: the parameters it names take those values, the others
// their defaults.
struct PresetValue {
  std::uint32_t id;
  double value;
};
struct PresetDescription {
  const char* name;
  Table<PresetValue> values;
};

// How a plug-in's parameters are stored in sessions and presets.
enum class StateLayout {
  // One double per parameter in index order: the first plug-in's layout, which
  // its stored sessions hold and every build keeps reading and writing.
  kParameterBlock,
  // The versioned ID/value pairs of ParameterCodec.h.
  kParameterCodec,
};

// What each host format calls the plug-in. Published once, never changed.
struct FormatIdentity {
  std::uint32_t vst3_class_id[4];  // the class ID's four words
  const char* vst3_subcategories;  // "Fx|Dynamics"
  const char* lv2_uri;
  const char* clap_id;
  Table<const char*> clap_features;
};

// The constant description of one plug-in: what it is called everywhere, its
// buses, parameters, presets and how it stores them. IPlugBase builds its
// parameters, presets and channels from it, and every host adapter reads it;
// none of them knows the effect otherwise. Constant: any thread.
struct PluginDescription {
  const char* effect_name;        // at most 127 characters
  const char* product_name;       // at most 127 characters
  const char* manufacturer_name;  // at most 127 characters
  const char* summary;            // one sentence, for hosts that show one
  const char* vendor_url;         // the manufacturer's, for hosts that show one
  const char* vendor_email;
  int32_t version;                // 0xMMMMmmpp: major in bits 16..31, minor 8..15, patch 0..7
  int32_t unique_id;              // four-character code (VST2's unique ID)
  int32_t manufacturer_id;        // four-character code
  FormatIdentity identity;
  Table<BusDescription> inputs;
  Table<BusDescription> outputs;
  Table<ParameterDescription> parameters;
  Table<PresetDescription> presets;
  StateLayout state_layout;
  int32_t latency;                // samples
  bool receives_midi;
  bool saves_state_as_chunks;
  bool instrument;
  // The effect makes an editor when a host asks for one (IPlugBase::Editor); hosts
  // are told so before any editor exists.
  bool has_editor;
  // Preset slots after the factory presets, empty until a user stores into one.
  int32_t empty_preset_slots = 0;
};

// Channel counts over all buses of one direction.
constexpr int ChannelCount(Table<BusDescription> buses) {
  int channels = 0;
  for (const BusDescription& bus : buses) channels += bus.channels.size();
  return channels;
}

// The parameter of `description` with stable ID `id`, or -1.
constexpr int ParameterIndexOfId(const PluginDescription& description, std::uint32_t id) {
  for (int i = 0; i < description.parameters.size(); ++i) {
    if (description.parameters[i].id == id) return i;
  }
  return -1;
}

inline int VersionMajor(int32_t version) { return (version >> 16) & 0xFFFF; }
inline int VersionMinor(int32_t version) { return (version >> 8) & 0xFF; }
inline int VersionPatch(int32_t version) { return version & 0xFF; }
// The decimal form VST2 hosts read: major * 10000 + minor * 100 + patch.
inline int32_t DecimalVersion(int32_t version) {
  return VersionMajor(version) * 10000 + VersionMinor(version) * 100 + VersionPatch(version);
}

}  // namespace plug

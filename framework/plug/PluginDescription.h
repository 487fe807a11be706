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

// The constant identity and configuration of an effect, handed to IPlugBase at
// construction. Every host-visible identity field of every module comes from here
// (plug::ModuleDescription gives it before an instance exists). Constant: any thread.
struct PluginDescription {
  const char* effect_name;        // at most 127 characters
  const char* product_name;       // at most 127 characters
  const char* manufacturer_name;  // at most 127 characters
  int32_t version;                // 0xMMMMmmpp: major in bits 16..31, minor 8..15, patch 0..7
  int32_t unique_id;              // four-character code
  int32_t manufacturer_id;        // four-character code
  const char* channel_io;         // e.g. "1-2": space-separated "inputs-outputs" pairs
  int32_t parameter_count;
  int32_t preset_count;
  int32_t latency;                // samples
  bool receives_midi;
  bool saves_state_as_chunks;
  bool instrument;
  // The effect makes an editor when a host asks for one (IPlugBase::Editor); hosts
  // are told so before any editor exists.
  bool has_editor = false;
};

inline int VersionMajor(int32_t version) { return (version >> 16) & 0xFFFF; }
inline int VersionMinor(int32_t version) { return (version >> 8) & 0xFF; }
inline int VersionPatch(int32_t version) { return version & 0xFF; }
// The decimal form VST2 hosts read: major * 10000 + minor * 100 + patch.
inline int32_t DecimalVersion(int32_t version) {
  return VersionMajor(version) * 10000 + VersionMinor(version) * 100 + VersionPatch(version);
}

}  // namespace plug

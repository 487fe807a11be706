#pragma once

// The LV2 test host: Brindle.lv2 as a lilv host loads and runs it. The bundle's
// description and presets are read by lilv, the DSP binary is loaded through
// the test hosts' module seam (as lilv loads it: by its lv2:binary, the
// descriptor found by URI), the ports connected and run as hosts do. Shared by
// the LV2 module tests, the torture cases and the audit.

#include <lilv/lilv.h>
#include <lv2/core/lv2.h>
#include <lv2/urid/urid.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tests/hosts/ModuleLibrary.h"

namespace lv2test {

constexpr std::uint32_t kControlCount = 8;
constexpr std::uint32_t kInPort = 8;
constexpr std::uint32_t kTransientPort = 9;
constexpr std::uint32_t kSustainPort = 10;
constexpr std::uint32_t kPortCount = 11;
constexpr const char* kPluginUri = "urn:dunmarsh:brindle";
constexpr const char* kUiUri = "urn:dunmarsh:brindle#ui";

// A URID map of the host's own, for lilv's preset state.
class UridMap {
 public:
  UridMap();
  LV2_URID_Map* Map() { return &map_; }
  LV2_URID_Unmap* Unmap() { return &unmap_; }

 private:
  static LV2_URID MapUri(LV2_URID_Map_Handle handle, const char* uri);
  static const char* UnmapUrid(LV2_URID_Unmap_Handle handle, LV2_URID urid);
  std::map<std::string, LV2_URID> ids_;
  std::vector<std::string> uris_;
  LV2_URID_Map map_;
  LV2_URID_Unmap unmap_;
};

// A lilv world holding one bundle (by default the one the build assembled).
class Lv2World {
 public:
  explicit Lv2World(const std::string& bundle_folder);
  ~Lv2World();
  Lv2World(const Lv2World&) = delete;
  Lv2World& operator=(const Lv2World&) = delete;

  // The built bundle, loaded once per process.
  static Lv2World& Built();
  static std::string BuiltBundle();

  LilvWorld* World() const { return world_; }
  // Null when the bundle does not describe Brindle.
  const LilvPlugin* Plugin() const { return plugin_; }
  LilvNode* Uri(const char* uri) const;  // caller frees
  UridMap& Urids() { return urids_; }
  const std::string& BundleFolder() const { return bundle_folder_; }
  // The plug-in's descriptor from its lv2:binary, loaded with the world and kept
  // loaded; null (with Error()) when it does not load or does not describe the plug-in.
  const LV2_Descriptor* Descriptor() const { return descriptor_; }
  const std::string& Error() const { return error_; }
  // The control ports' defaults, read with the world.
  const std::array<float, kControlCount>& Defaults() const { return defaults_; }
  // lilv is not made for concurrent queries: instances on several threads take
  // this around theirs (presets).
  std::mutex& QueryLock() { return query_lock_; }

 private:
  LilvWorld* world_;
  const LilvPlugin* plugin_ = nullptr;
  UridMap urids_;
  std::string bundle_folder_;
  std::unique_ptr<testhosts::ModuleLibrary> binary_;
  const LV2_Descriptor* descriptor_ = nullptr;
  std::string error_;
  std::array<float, kControlCount> defaults_{};
  std::mutex query_lock_;

  void LoadBinary();
};

// One instance, run as a host would: every port connected to the host's own
// buffers (controls start at their defaults), activated on construction.
class Lv2Instance {
 public:
  explicit Lv2Instance(double rate, Lv2World& world = Lv2World::Built());
  ~Lv2Instance();
  Lv2Instance(const Lv2Instance&) = delete;
  Lv2Instance& operator=(const Lv2Instance&) = delete;

  bool Valid() const { return handle_ != nullptr; }
  const LV2_Descriptor* Descriptor() const { return descriptor_; }

  // The host's value of a control port, read by the plug-in in the next run.
  void SetControl(std::uint32_t port, float value) { controls_[port] = value; }
  float Control(std::uint32_t port) const { return controls_[port]; }
  float Default(std::uint32_t port) const { return defaults_[port]; }
  // Connects the audio ports to the given buffers (any may be the same) and runs.
  void Run(const float* input, float* transient, float* sustain, std::uint32_t frames);
  // The preset's values into the control ports through lilv's state API; false
  // when lilv knows no such preset.
  bool ApplyPreset(const std::string& preset_uri);
  // The presets lilv finds for the plug-in: URI and label.
  std::vector<std::pair<std::string, std::string>> Presets();
  void Deactivate();
  void Activate();

 private:
  static void SetPortValue(const char* symbol, void* self, const void* value, uint32_t size,
                           uint32_t type);

  Lv2World& world_;
  const LV2_Descriptor* descriptor_ = nullptr;
  LV2_Handle handle_ = nullptr;
  bool active_ = false;
  std::array<float, kControlCount> controls_{};
  std::array<float, kControlCount> defaults_{};
  void* audio_[3] = {};
  bool connected_[3] = {};
};

}  // namespace lv2test

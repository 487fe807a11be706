#pragma once

// The LV2 test host: Brindle.lv2 as a lilv host loads and runs it. The bundle's
// descriptions and presets are read by lilv, the DSP binary is loaded through
// the test hosts' module seam (as lilv loads it: by its lv2:binary, each
// plug-in's descriptor found by its URI), the ports connected and run as hosts
// do. Every plug-in of the bundle is there; what each has (ports, defaults,
// presets) comes from its Turtle files alone. Shared by the LV2 module tests,
// the torture cases and the audit.

#include <lilv/lilv.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tests/hosts/ModuleLibrary.h"

namespace lv2test {

// The first plug-in of the bundle, whose sessions predate the others.
constexpr const char* kPluginUri = "urn:dunmarsh:brindle";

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

// One plug-in of the bundle as a host sees it before instantiating: what lilv
// reads of it, and its descriptor from its binary.
struct Lv2PluginInfo {
  std::string uri;
  const LilvPlugin* plugin = nullptr;
  const LV2_Descriptor* descriptor = nullptr;  // null when its binary does not offer it
  std::uint32_t port_count = 0;
  // The control inputs, the audio ports and the control outputs (the meters), as
  // port indices in port order.
  std::vector<std::uint32_t> controls, audio_inputs, audio_outputs, meters;
  std::vector<std::string> control_symbols;  // by control, in that order
  std::vector<std::string> meter_symbols;    // by meter
  std::vector<float> defaults, minimum, maximum;  // by control
  // The port designated lv2:freeWheeling (not among the controls), or kNoPort.
  static constexpr std::uint32_t kNoPort = 0xFFFFFFFFu;
  std::uint32_t free_wheeling = kNoPort;
  // The control that `port` is, or -1.
  int ControlOfPort(std::uint32_t port) const;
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
  // The bundle's plug-ins, in the order the binary's lv2_descriptor lists them.
  const std::vector<Lv2PluginInfo>& Plugins() const { return plugins_; }
  // The plug-in with `uri`, or null.
  const Lv2PluginInfo* Find(const std::string& uri) const;
  // The first plug-in's lilv description; null when the bundle has no Brindle.
  const LilvPlugin* Plugin() const;
  LilvNode* Uri(const char* uri) const;  // caller frees
  UridMap& Urids() { return urids_; }
  const std::string& BundleFolder() const { return bundle_folder_; }
  // The first plug-in's descriptor from its lv2:binary, loaded with the world and
  // kept loaded; null (with Error()) when it does not load or does not describe it.
  const LV2_Descriptor* Descriptor() const;
  const std::string& Error() const { return error_; }
  // lilv is not made for concurrent queries: instances on several threads take
  // this around theirs (presets).
  std::mutex& QueryLock() { return query_lock_; }

 private:
  void LoadBinary();

  LilvWorld* world_;
  UridMap urids_;
  std::string bundle_folder_;
  std::vector<Lv2PluginInfo> plugins_;
  std::unique_ptr<testhosts::ModuleLibrary> binary_;
  std::string error_;
  std::mutex query_lock_;
};

// What a host announces of its block lengths at instantiation, as Ardour and jalv
// do: the options feature (with a URID map of the instance's own) holding
// bufsz:maxBlockLength and bufsz:nominalBlockLength, each when not 0, and
// bufsz:minBlockLength 1 with the bufsz:boundedBlockLength feature when `bounded`.
// Nothing at all (no features) when both lengths are 0.
struct BlockAnnouncement {
  std::uint32_t max = 0;
  std::uint32_t nominal = 0;
  bool bounded = false;
};

// One instance, run as a host would: every port connected to the host's own
// buffers (controls start at their defaults; the meters too, as Ardour and jalv
// connect them; with `connect_meters` false they stay unconnected from the start,
// as a host that shows no meters may leave them), activated on construction.
class Lv2Instance {
 public:
  Lv2Instance(const Lv2PluginInfo& plugin, double rate, Lv2World& world = Lv2World::Built());
  // The same, instantiated with the host's announcement of its block lengths.
  Lv2Instance(const Lv2PluginInfo& plugin, double rate, const BlockAnnouncement& announced,
              Lv2World& world = Lv2World::Built(), bool connect_meters = true);
  // The first plug-in.
  explicit Lv2Instance(double rate, Lv2World& world = Lv2World::Built());
  ~Lv2Instance();
  Lv2Instance(const Lv2Instance&) = delete;
  Lv2Instance& operator=(const Lv2Instance&) = delete;

  bool Valid() const { return handle_ != nullptr; }
  const LV2_Descriptor* Descriptor() const { return descriptor_; }
  // The instance, as a host's instance-access feature hands it to a UI.
  LV2_Handle Handle() const { return handle_; }
  const Lv2PluginInfo& Info() const { return *info_; }

  // The host's value of a control (by control number, which is its port index),
  // read by the plug-in in the next run.
  void SetControl(std::uint32_t control, float value) { controls_[control] = value; }
  float Control(std::uint32_t control) const { return controls_[control]; }
  float Default(std::uint32_t control) const { return info_->defaults[control]; }
  // What the plug-in last wrote into a meter's port (by meter, in port order); NaN
  // before it wrote any.
  float Meter(std::uint32_t meter) const { return meters_[meter]; }
  // Leaves the meters unconnected from now on, as a host may (they are optional).
  void DisconnectMeters();
  // What the host writes into the free-wheeling port for the next run (1 while it
  // renders faster than real time, as JACK's free-wheeling mode does).
  void SetFreeWheeling(bool on) { free_wheeling_ = on ? 1.0f : 0.0f; }
  // Connects the audio ports to the given buffers, one per audio input and per
  // audio output in port order (any may be the same; null leaves a port
  // unconnected as far as the plug-in knows), and runs.
  void Run(const float* const* inputs, float* const* outputs, std::uint32_t frames);
  // The same for a plug-in of one input and two outputs.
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
  void Connect(std::uint32_t port, void* buffer);

  Lv2World& world_;
  const Lv2PluginInfo* info_;
  // The announcement's features, for the plug-in's instantiate.
  UridMap urids_;
  std::vector<std::int32_t> option_values_;
  std::vector<LV2_Options_Option> options_;
  const LV2_Descriptor* descriptor_ = nullptr;
  LV2_Handle handle_ = nullptr;
  bool active_ = false;
  std::vector<float> controls_;
  std::vector<float> meters_;
  // What each port was last connected to, by index (hosts connect again only when
  // a buffer moves); made with the instance, so that runs allocate nothing.
  std::vector<void*> connected_to_;
  std::vector<bool> connected_;
  float free_wheeling_ = 0.0f;
};

}  // namespace lv2test

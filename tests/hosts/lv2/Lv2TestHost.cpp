/*
 * Reads an LV2 bundle through lilv, loads the one binary its plug-ins share and runs instances of
 * them as a host would. The world first describes each plug-in's ports from the bundle's data,
 * then pairs the descriptions with the binary's descriptors by URI; an instance needs both halves.
 * An instance owns the floats its control and meter ports are connected to, so values pass through
 * that memory, while audio ports are connected to the caller's arrays at each run. Preset queries
 * go back to the shared lilv world and therefore hold its query lock.
 */
#include "tests/hosts/lv2/Lv2TestHost.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/presets/presets.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace lv2test {

// Both records carry this object's address as their handle, so the map must stay where it was
// built while a plug-in or lilv uses them.
UridMap::UridMap() : map_{this, &MapUri}, unmap_{this, &UnmapUrid} {}

// A URID is the position in uris_ plus one: the first URI mapped gets 1, the second 2, and mapping
// the first again returns 1. Zero is never handed out, as LV2 reserves it for "no URID".
LV2_URID UridMap::MapUri(LV2_URID_Map_Handle handle, const char* uri) {
  auto* self = static_cast<UridMap*>(handle);
  auto found = self->ids_.find(uri);
  if (found != self->ids_.end()) return found->second;
  self->uris_.emplace_back(uri);
  const LV2_URID id = static_cast<LV2_URID>(self->uris_.size());
  self->ids_.emplace(uri, id);
  return id;
}

const char* UridMap::UnmapUrid(LV2_URID_Unmap_Handle handle, LV2_URID urid) {
  auto* self = static_cast<UridMap*>(handle);
  // Zero and ids not handed out yet give null; the zero test also keeps urid - 1 from wrapping
  // round.
  if (urid == 0 || urid > self->uris_.size()) return nullptr;
  return self->uris_[urid - 1].c_str();
}

// Turns a port index of the plug-in into a position among its controls: with controls {2, 3, 5},
// port 5 gives 2 and port 4 gives -1.
int Lv2PluginInfo::ControlOfPort(std::uint32_t port) const {
  const auto found = std::find(controls.begin(), controls.end(), port);
  return found == controls.end() ? -1 : static_cast<int>(found - controls.begin());
}

namespace {

// What lilv says of one plug-in's ports.
Lv2PluginInfo Describe(LilvWorld* world, const LilvPlugin* plugin) {
  Lv2PluginInfo info;
  info.uri = lilv_node_as_uri(lilv_plugin_get_uri(plugin));
  info.plugin = plugin;
  info.port_count = lilv_plugin_get_num_ports(plugin);
  // lilv writes one float per port of whatever kind, so these arrays are indexed by port, not by
  // control.
  std::vector<float> minimum(info.port_count), maximum(info.port_count), defaults(info.port_count);
  lilv_plugin_get_port_ranges_float(plugin, minimum.data(), maximum.data(), defaults.data());
  LilvNode* input = lilv_new_uri(world, LV2_CORE__InputPort);
  LilvNode* control = lilv_new_uri(world, LV2_CORE__ControlPort);
  LilvNode* audio = lilv_new_uri(world, LV2_CORE__AudioPort);
  LilvNode* free_wheeling = lilv_new_uri(world, LV2_CORE__freeWheeling);
  // Found by designation before the loop, so that the loop can leave it out. It is an input
  // control port too and would otherwise count as a parameter, shifting the position of each
  // control after it.
  if (const LilvPort* port = lilv_plugin_get_port_by_designation(plugin, input, free_wheeling))
    info.free_wheeling = lilv_port_get_index(plugin, port);
  lilv_node_free(free_wheeling);
  for (std::uint32_t i = 0; i < info.port_count; ++i) {
    const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
    const bool is_input = lilv_port_is_a(plugin, port, input);
    if (i == info.free_wheeling) continue;
    // Symbols, defaults and bounds are pushed together with the port index, so one position serves
    // all these lists. Output control ports become meters; ports that are neither control nor
    // audio are left out.
    if (lilv_port_is_a(plugin, port, control) && is_input) {
      info.controls.push_back(i);
      info.control_symbols.push_back(lilv_node_as_string(lilv_port_get_symbol(plugin, port)));
      info.defaults.push_back(defaults[i]);
      info.minimum.push_back(minimum[i]);
      info.maximum.push_back(maximum[i]);
    } else if (lilv_port_is_a(plugin, port, control)) {
      info.meters.push_back(i);
      info.meter_symbols.push_back(lilv_node_as_string(lilv_port_get_symbol(plugin, port)));
    } else if (lilv_port_is_a(plugin, port, audio)) {
      (is_input ? info.audio_inputs : info.audio_outputs).push_back(i);
    }
  }
  lilv_node_free(audio);
  lilv_node_free(control);
  lilv_node_free(input);
  return info;
}

}  // namespace

Lv2World::Lv2World(const std::string& bundle_folder) : world_(lilv_world_new()) {
  std::string folder = bundle_folder;
  // A bundle's URI must end in a slash for lilv to treat it as a folder and resolve the files
  // inside it.
  if (folder.empty() || folder.back() != '/') folder += '/';
  bundle_folder_ = folder;
  LilvNode* bundle = lilv_new_file_uri(world_, nullptr, folder.c_str());
  lilv_world_load_bundle(world_, bundle);
  lilv_node_free(bundle);
  const LilvPlugins* all = lilv_world_get_all_plugins(world_);
  LILV_FOREACH (plugins, i, all) plugins_.push_back(Describe(world_, lilv_plugins_get(all, i)));
  // LoadBinary dereferences what Find returns for this URI, so a bundle without it has to stop
  // here, leaving the reason in error_.
  if (Find(kPluginUri) == nullptr) {
    error_ = "no Brindle in " + folder;
    return;
  }
  LoadBinary();
}

// The LilvPlugin pointers kept in the descriptions belong to this world and end with it.
Lv2World::~Lv2World() { lilv_world_free(world_); }

// The result points into plugins_, which LoadBinary replaces as a whole; a pointer taken before
// that does not survive it.
const Lv2PluginInfo* Lv2World::Find(const std::string& uri) const {
  for (const Lv2PluginInfo& plugin : plugins_) {
    if (plugin.uri == uri) return &plugin;
  }
  return nullptr;
}

const LilvPlugin* Lv2World::Plugin() const {
  const Lv2PluginInfo* first = Find(kPluginUri);
  return first != nullptr ? first->plugin : nullptr;
}

const LV2_Descriptor* Lv2World::Descriptor() const {
  const Lv2PluginInfo* first = Find(kPluginUri);
  return first != nullptr ? first->descriptor : nullptr;
}

void Lv2World::LoadBinary() {
  // One binary for every plug-in: the first one's lv2:binary.
  char* path = lilv_file_uri_parse(
      lilv_node_as_uri(lilv_plugin_get_library_uri(Find(kPluginUri)->plugin)), nullptr);
  binary_ = std::make_unique<testhosts::ModuleLibrary>(path ? path : "");
  lilv_free(path);
  if (!binary_->Loaded()) {
    error_ = binary_->Error();
    return;
  }
  // Instances may outlive a world's users; the binary stays for the process.
  binary_->KeepLoaded();
  auto entry = binary_->Entry<LV2_Descriptor_Function>("lv2_descriptor");
  std::vector<Lv2PluginInfo> listed;
  // LV2 binaries list their plug-ins by index until they return null. Without the entry function
  // the loop is never entered, and the check at the end reports the missing descriptor.
  for (uint32_t i = 0; entry != nullptr; ++i) {
    const LV2_Descriptor* descriptor = entry(i);
    if (descriptor == nullptr) break;
    for (Lv2PluginInfo& plugin : plugins_) {
      // A URI the binary lists twice keeps its first descriptor and is listed once. The descriptor
      // is set before the copy into listed, so the copy carries it.
      if (descriptor->URI != nullptr && plugin.uri == descriptor->URI && plugin.descriptor == nullptr) {
        plugin.descriptor = descriptor;
        listed.push_back(plugin);
      }
    }
  }
  // The binary's order; plug-ins it does not offer stay at the end without a descriptor.
  for (const Lv2PluginInfo& plugin : plugins_) {
    if (plugin.descriptor == nullptr) listed.push_back(plugin);
  }
  // If the bundle describes A, B, C and the binary offers B then A, the list becomes B, A, C, with
  // C lacking a descriptor.
  plugins_ = listed;
  if (Descriptor() == nullptr) error_ = "no descriptor for the plug-in in its binary";
}

std::string Lv2World::BuiltBundle() { return BRINDLE_LV2_BUNDLE; }

Lv2World& Lv2World::Built() {
  static Lv2World world(BuiltBundle());
  return world;
}

// The caller owns the node and must free it with lilv_node_free.
LilvNode* Lv2World::Uri(const char* uri) const { return lilv_new_uri(world_, uri); }

namespace {

const Lv2PluginInfo& FirstPlugin(Lv2World& world) {
  // Static because the instance keeps a pointer to the description it is given. This empty one has
  // no descriptor, so the instance built on it never gets a handle.
  static const Lv2PluginInfo none;
  const Lv2PluginInfo* first = world.Find(kPluginUri);
  return first != nullptr ? *first : none;
}

}  // namespace

Lv2Instance::Lv2Instance(double rate, Lv2World& world) : Lv2Instance(FirstPlugin(world), rate, world) {}

Lv2Instance::Lv2Instance(const Lv2PluginInfo& plugin, double rate, Lv2World& world)
    : Lv2Instance(plugin, rate, BlockAnnouncement{}, world) {}

// Controls start at the plug-in's defaults and meters at NaN, which tells a meter not yet written
// from one that reads zero. If there is no descriptor or instantiate fails, the constructor
// returns early without throwing, so callers check Valid() before use.
Lv2Instance::Lv2Instance(const Lv2PluginInfo& plugin, double rate, const BlockAnnouncement& announced,
                         Lv2World& world, bool connect_meters)
    : world_(world),
      info_(&plugin),
      controls_(plugin.defaults),
      meters_(plugin.meters.size(), std::numeric_limits<float>::quiet_NaN()),
      connected_to_(plugin.port_count, nullptr),
      connected_(plugin.port_count, false) {
  descriptor_ = plugin.descriptor;
  if (descriptor_ == nullptr) return;
  // Without an announcement no features at all: the plug-in requires none (lv2apply
  // offers none either).
  std::vector<const LV2_Feature*> features;
  LV2_Feature map_feature{LV2_URID__map, urids_.Map()};
  LV2_Feature options_feature{LV2_OPTIONS__options, nullptr};
  LV2_Feature bounded_feature{LV2_BUF_SIZE__boundedBlockLength, nullptr};
  // Setting bounded alone announces nothing: a maximum or a nominal length is needed too. With
  // bounded and a maximum of 512, the options are minimum 1, maximum 512 and the sequence size.
  if (announced.max != 0 || announced.nominal != 0) {
    std::vector<std::pair<const char*, std::uint32_t>> lengths;
    if (announced.bounded) lengths.emplace_back(LV2_BUF_SIZE__minBlockLength, 1);
    if (announced.max != 0) lengths.emplace_back(LV2_BUF_SIZE__maxBlockLength, announced.max);
    if (announced.nominal != 0) lengths.emplace_back(LV2_BUF_SIZE__nominalBlockLength, announced.nominal);
    lengths.emplace_back(LV2_BUF_SIZE__sequenceSize, 8192);  // as the hosts pass: not a block length
    option_values_.reserve(lengths.size());  // the options point into it
    for (const auto& [key, value] : lengths) {
      option_values_.push_back(static_cast<std::int32_t>(value));
      options_.push_back({LV2_OPTIONS_INSTANCE, 0, urids_.Map()->map(urids_.Map()->handle, key),
                          sizeof(std::int32_t), urids_.Map()->map(urids_.Map()->handle, LV2_ATOM__Int),
                          &option_values_.back()});
    }
    // A zero key ends the option list; UridMap never returns zero, so no real option can end it
    // early.
    options_.push_back({LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr});
    // Taken after the last push_back, since growing options_ may move its storage.
    options_feature.data = options_.data();
    features = {&map_feature, &options_feature};
    if (announced.bounded) features.push_back(&bounded_feature);
  }
  // The null entry ends the feature array, and is its sole entry when nothing was announced.
  features.push_back(nullptr);
  handle_ = descriptor_->instantiate(descriptor_, rate, world.BundleFolder().c_str(), features.data());
  if (handle_ == nullptr) return;
  // The plug-in keeps these addresses, so controls_ must not be resized from here on; a value
  // written into it is what the next run reads.
  for (size_t i = 0; i < controls_.size(); ++i)
    descriptor_->connect_port(handle_, plugin.controls[i], &controls_[i]);
  for (size_t m = 0; m < meters_.size(); ++m)
    descriptor_->connect_port(handle_, plugin.meters[m], connect_meters ? &meters_[m] : nullptr);
  if (plugin.free_wheeling != Lv2PluginInfo::kNoPort)
    descriptor_->connect_port(handle_, plugin.free_wheeling, &free_wheeling_);
  Activate();
}

// Needs an instantiated plug-in. The floats in meters_ stay as they were last written.
void Lv2Instance::DisconnectMeters() {
  for (const std::uint32_t port : info_->meters) descriptor_->connect_port(handle_, port, nullptr);
}

Lv2Instance::~Lv2Instance() {
  if (handle_ == nullptr) return;
  // LV2 requires an active instance to be deactivated before cleanup.
  Deactivate();
  descriptor_->cleanup(handle_);
}

void Lv2Instance::Activate() {
  // The flag keeps activate and deactivate strictly paired, so callers such as Lv2Effect::Setup
  // can deactivate a fresh instance, set its ports and activate it again.
  if (active_) return;
  descriptor_->activate(handle_);
  active_ = true;
}

void Lv2Instance::Deactivate() {
  if (!active_) return;
  descriptor_->deactivate(handle_);
  active_ = false;
}

// connected_ is kept beside connected_to_ because null is a buffer a port may be given: the first
// connection to null must still reach the plug-in, though connected_to_ already holds null.
void Lv2Instance::Connect(std::uint32_t port, void* buffer) {
  // As hosts do: a port is connected again only when its buffer moves.
  if (connected_[port] && connected_to_[port] == buffer) return;
  descriptor_->connect_port(handle_, port, buffer);
  connected_to_[port] = buffer;
  connected_[port] = true;
}

// Takes one array per audio port, in the order of the description's lists. The cast is there
// because connect_port takes a plain void pointer for inputs as well.
void Lv2Instance::Run(const float* const* inputs, float* const* outputs, std::uint32_t frames) {
  for (size_t i = 0; i < info_->audio_inputs.size(); ++i)
    Connect(info_->audio_inputs[i], const_cast<float*>(inputs[i]));
  for (size_t i = 0; i < info_->audio_outputs.size(); ++i) Connect(info_->audio_outputs[i], outputs[i]);
  descriptor_->run(handle_, frames);
}

void Lv2Instance::Run(const float* input, float* transient, float* sustain, std::uint32_t frames) {
  if (info_->audio_inputs.size() != 1 || info_->audio_outputs.size() != 2)
    throw std::logic_error("not a plug-in of one input and two outputs: " + info_->uri);
  const float* const inputs[] = {input};
  float* const outputs[] = {transient, sustain};
  Run(inputs, outputs, frames);
}

// lilv calls this for each port value of a preset. Values that are not the size of a float, and
// symbols that name no control, are skipped. The rest are copied straight into the connected
// floats, so the next run sees them.
void Lv2Instance::SetPortValue(const char* symbol, void* self, const void* value, uint32_t size,
                               uint32_t) {
  auto* instance = static_cast<Lv2Instance*>(self);
  if (size != sizeof(float)) return;
  const std::vector<std::string>& symbols = instance->info_->control_symbols;
  const auto found = std::find(symbols.begin(), symbols.end(), symbol);
  if (found != symbols.end())
    std::memcpy(&instance->controls_[static_cast<size_t>(found - symbols.begin())], value, sizeof(float));
}

// Controls the preset does not mention keep their current values, and false means none was
// changed. The lock is not recursive, so the caller must not hold it already.
bool Lv2Instance::ApplyPreset(const std::string& preset_uri) {
  std::lock_guard<std::mutex> lock(world_.QueryLock());
  LilvNode* preset = world_.Uri(preset_uri.c_str());
  // The preset's own data must be loaded first, or lilv finds no port values to build the state
  // from.
  lilv_world_load_resource(world_.World(), preset);
  LilvState* state = lilv_state_new_from_world(world_.World(), world_.Urids().Map(), preset);
  lilv_node_free(preset);
  if (state == nullptr) return false;
  // Port values only: the plug-in keeps no other state.
  lilv_state_restore(state, nullptr, &SetPortValue, this, 0, nullptr);
  lilv_state_free(state);
  return true;
}

std::vector<std::pair<std::string, std::string>> Lv2Instance::Presets() {
  std::lock_guard<std::mutex> lock(world_.QueryLock());
  std::vector<std::pair<std::string, std::string>> presets;
  LilvNode* preset_class = world_.Uri(LV2_PRESETS__Preset);
  LilvNode* label_property = world_.Uri(LILV_NS_RDFS "label");
  LilvNodes* related = lilv_plugin_get_related(info_->plugin, preset_class);
  LILV_FOREACH (nodes, i, related) {
    const LilvNode* preset = lilv_nodes_get(related, i);
    // The label may stand in the preset's own file rather than the manifest, so that is loaded
    // before the query. A preset without a label is listed with an empty one.
    lilv_world_load_resource(world_.World(), preset);
    LilvNode* label = lilv_world_get(world_.World(), preset, label_property, nullptr);
    // Both strings are copied here, before the nodes they come from are freed.
    presets.emplace_back(lilv_node_as_uri(preset), label ? lilv_node_as_string(label) : "");
    lilv_node_free(label);
  }
  lilv_nodes_free(related);
  lilv_node_free(label_property);
  lilv_node_free(preset_class);
  return presets;
}

}  // namespace lv2test

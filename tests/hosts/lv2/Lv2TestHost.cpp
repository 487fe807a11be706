/*
 * Loads an LV2 bundle through lilv, finds the plug-in's descriptor in its binary, and drives
 * instances through the descriptor's function table. Lv2World does the loading once; a failure
 * leaves a text in error_ and a null descriptor, which in turn leaves an Lv2Instance without a
 * handle. Each instance connects the control ports to its own controls_ array, so presets take
 * effect by writing floats there, and the audio ports are connected in Run. Preset queries go
 * through the world shared by its instances, under its query lock.
 */
#include "tests/hosts/lv2/Lv2TestHost.h"

#include <lilv/lilv.h>
#include <lv2/presets/presets.h>

#include <cstring>
#include <stdexcept>

namespace lv2test {

UridMap::UridMap() : map_{this, &MapUri}, unmap_{this, &UnmapUrid} {}

// An URID is the URI's position in uris_ plus one: the third distinct URI is stored at index 2 and
// gets 3. Zero stays unused because LV2 reserves it for "no URID". A repeated URI gets its first
// number again.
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
  // Zero has to be refused before the subtraction below, which would wrap around.
  if (urid == 0 || urid > self->uris_.size()) return nullptr;
  return self->uris_[urid - 1].c_str();
}

Lv2World::Lv2World(const std::string& bundle_folder) : world_(lilv_world_new()) {
  std::string folder = bundle_folder;
  // The trailing slash marks the URI as a directory, so that relative URIs resolve inside the
  // bundle: "/a/b.lv2" becomes "/a/b.lv2/".
  if (folder.empty() || folder.back() != '/') folder += '/';
  bundle_folder_ = folder;
  LilvNode* bundle = lilv_new_file_uri(world_, nullptr, folder.c_str());
  lilv_world_load_bundle(world_, bundle);
  lilv_node_free(bundle);
  LilvNode* uri = Uri(kPluginUri);
  plugin_ = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world_), uri);
  lilv_node_free(uri);
  if (plugin_ == nullptr) {
    error_ = "no Brindle in " + folder;
    return;
  }
  // lilv writes one float for every port of the plug-in, audio ports included, so these arrays
  // need kPortCount entries although only the leading controls are kept.
  float minimum[kPortCount], maximum[kPortCount], defaults[kPortCount];
  lilv_plugin_get_port_ranges_float(plugin_, minimum, maximum, defaults);
  for (std::uint32_t i = 0; i < kControlCount; ++i) defaults_[i] = defaults[i];
  LoadBinary();
}

Lv2World::~Lv2World() { lilv_world_free(world_); }

void Lv2World::LoadBinary() {
  // The parsed path is heap memory owned here and released with lilv_free once the library object
  // has been built from it.
  char* path = lilv_file_uri_parse(lilv_node_as_uri(lilv_plugin_get_library_uri(plugin_)), nullptr);
  binary_ = std::make_unique<testhosts::ModuleLibrary>(path ? path : "");
  lilv_free(path);
  if (!binary_->Loaded()) {
    error_ = binary_->Error();
    return;
  }
  // Instances may outlive a world's users; the binary stays for the process.
  binary_->KeepLoaded();
  auto entry = binary_->Entry<LV2_Descriptor_Function>("lv2_descriptor");
  // The binary's entry function answers null past its last index, which ends the search; without
  // an entry function the loop is skipped and the error below is set.
  for (uint32_t i = 0; entry != nullptr; ++i) {
    const LV2_Descriptor* descriptor = entry(i);
    if (descriptor == nullptr) break;
    if (descriptor->URI != nullptr && std::strcmp(descriptor->URI, kPluginUri) == 0) {
      descriptor_ = descriptor;
      return;
    }
  }
  error_ = "no descriptor for the plug-in in its binary";
}

std::string Lv2World::BuiltBundle() { return BRINDLE_LV2_BUNDLE; }

Lv2World& Lv2World::Built() {
  static Lv2World world(BuiltBundle());
  return world;
}

// The caller owns the returned node and must free it with lilv_node_free.
LilvNode* Lv2World::Uri(const char* uri) const { return lilv_new_uri(world_, uri); }

Lv2Instance::Lv2Instance(double rate, Lv2World& world) : world_(world) {
  defaults_ = controls_ = world.Defaults();
  descriptor_ = world.Descriptor();
  if (descriptor_ == nullptr) return;
  // No features offered: the plug-in requires none (lv2apply offers none either).
  const LV2_Feature* const features[] = {nullptr};
  handle_ = descriptor_->instantiate(descriptor_, rate, world.BundleFolder().c_str(), features);
  if (handle_ == nullptr) return;
  // The plug-in keeps these addresses, so a later write to controls_ is seen by the next run
  // without reconnecting.
  for (std::uint32_t i = 0; i < kControlCount; ++i) descriptor_->connect_port(handle_, i, &controls_[i]);
  Activate();
}

// An active instance must be deactivated before cleanup; without a handle there is nothing to
// release.
Lv2Instance::~Lv2Instance() {
  if (handle_ == nullptr) return;
  Deactivate();
  descriptor_->cleanup(handle_);
}

// The flag keeps activate and deactivate strictly paired, so repeated calls do nothing. A valid
// handle is required.
void Lv2Instance::Activate() {
  if (active_) return;
  descriptor_->activate(handle_);
  active_ = true;
}

void Lv2Instance::Deactivate() {
  if (!active_) return;
  descriptor_->deactivate(handle_);
  active_ = false;
}

void Lv2Instance::Run(const float* input, float* transient, float* sustain, std::uint32_t frames) {
  // As hosts do: a port is connected again only when its buffer moves.
  void* const buffers[] = {const_cast<float*>(input), transient, sustain};
  for (std::uint32_t i = 0; i < 3; ++i) {
    // The separate flag makes the first Run connect every audio port, even if a buffer pointer
    // equals the initial audio_ entry.
    if (connected_[i] && buffers[i] == audio_[i]) continue;
    descriptor_->connect_port(handle_, kInPort + i, buffers[i]);
    audio_[i] = buffers[i];
    connected_[i] = true;
  }
  descriptor_->run(handle_, frames);
}

// Called by lilv for each port value of a preset, with the instance as `self`. Unknown symbols,
// values not the size of a float and ports beyond the controls are skipped, which keeps the write
// inside controls_.
void Lv2Instance::SetPortValue(const char* symbol, void* self, const void* value, uint32_t size,
                               uint32_t) {
  auto* instance = static_cast<Lv2Instance*>(self);
  if (size != sizeof(float)) return;
  LilvNode* node = lilv_new_string(instance->world_.World(), symbol);
  const LilvPort* port = lilv_plugin_get_port_by_symbol(instance->world_.Plugin(), node);
  lilv_node_free(node);
  if (port == nullptr) return;
  const uint32_t index = lilv_port_get_index(instance->world_.Plugin(), port);
  if (index < kControlCount) std::memcpy(&instance->controls_[index], value, sizeof(float));
}

// Controls the preset doesn't mention keep their current values; false means no state was found
// and nothing changed. The lock is needed because loading a resource modifies the shared world.
bool Lv2Instance::ApplyPreset(const std::string& preset_uri) {
  std::lock_guard<std::mutex> lock(world_.QueryLock());
  LilvNode* preset = world_.Uri(preset_uri.c_str());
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
  LilvNodes* related = lilv_plugin_get_related(world_.Plugin(), preset_class);
  LILV_FOREACH (nodes, i, related) {
    const LilvNode* preset = lilv_nodes_get(related, i);
    // A preset's label may sit in a file of its own, so its resource is loaded before the label is
    // looked up.
    lilv_world_load_resource(world_.World(), preset);
    LilvNode* label = lilv_world_get(world_.World(), preset, label_property, nullptr);
    // Both strings are copied because their nodes are freed; a preset without a label gets an
    // empty one.
    presets.emplace_back(lilv_node_as_uri(preset), label ? lilv_node_as_string(label) : "");
    lilv_node_free(label);
  }
  lilv_nodes_free(related);
  lilv_node_free(label_property);
  lilv_node_free(preset_class);
  return presets;
}

}  // namespace lv2test

#include "tests/hosts/lv2/Lv2TestHost.h"

#include <lilv/lilv.h>
#include <lv2/presets/presets.h>

#include <cstring>
#include <stdexcept>

namespace lv2test {

UridMap::UridMap() : map_{this, &MapUri}, unmap_{this, &UnmapUrid} {}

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
  if (urid == 0 || urid > self->uris_.size()) return nullptr;
  return self->uris_[urid - 1].c_str();
}

Lv2World::Lv2World(const std::string& bundle_folder) : world_(lilv_world_new()) {
  std::string folder = bundle_folder;
  if (folder.empty() || folder.back() != '/') folder += '/';
  LilvNode* bundle = lilv_new_file_uri(world_, nullptr, folder.c_str());
  lilv_world_load_bundle(world_, bundle);
  lilv_node_free(bundle);
  LilvNode* uri = Uri(kPluginUri);
  plugin_ = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world_), uri);
  lilv_node_free(uri);
}

Lv2World::~Lv2World() { lilv_world_free(world_); }

std::string Lv2World::BuiltBundle() { return BRINDLE_LV2_BUNDLE; }

Lv2World& Lv2World::Built() {
  static Lv2World world(BuiltBundle());
  return world;
}

LilvNode* Lv2World::Uri(const char* uri) const { return lilv_new_uri(world_, uri); }

Lv2Instance::Lv2Instance(double rate, Lv2World& world) : world_(world) {
  const LilvPlugin* plugin = world.Plugin();
  if (plugin == nullptr) return;
  float minimum[kPortCount], maximum[kPortCount], defaults[kPortCount];
  lilv_plugin_get_port_ranges_float(plugin, minimum, maximum, defaults);
  for (std::uint32_t i = 0; i < kControlCount; ++i) defaults_[i] = controls_[i] = defaults[i];
  instance_ = lilv_plugin_instantiate(plugin, rate, nullptr);
  if (instance_ == nullptr) return;
  for (std::uint32_t i = 0; i < kControlCount; ++i)
    lilv_instance_connect_port(instance_, i, &controls_[i]);
  Activate();
}

Lv2Instance::~Lv2Instance() {
  if (instance_ == nullptr) return;
  Deactivate();
  lilv_instance_free(instance_);
}

const LV2_Descriptor* Lv2Instance::Descriptor() const {
  return instance_ != nullptr ? lilv_instance_get_descriptor(instance_) : nullptr;
}

void Lv2Instance::Activate() {
  if (active_) return;
  lilv_instance_activate(instance_);
  active_ = true;
}

void Lv2Instance::Deactivate() {
  if (!active_) return;
  lilv_instance_deactivate(instance_);
  active_ = false;
}

void Lv2Instance::Run(const float* input, float* transient, float* sustain, std::uint32_t frames) {
  lilv_instance_connect_port(instance_, kInPort, const_cast<float*>(input));
  lilv_instance_connect_port(instance_, kTransientPort, transient);
  lilv_instance_connect_port(instance_, kSustainPort, sustain);
  lilv_instance_run(instance_, frames);
}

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

bool Lv2Instance::ApplyPreset(const std::string& preset_uri) {
  LilvNode* preset = world_.Uri(preset_uri.c_str());
  lilv_world_load_resource(world_.World(), preset);
  LilvState* state = lilv_state_new_from_world(world_.World(), world_.Urids().Map(), preset);
  lilv_node_free(preset);
  if (state == nullptr) return false;
  lilv_state_restore(state, instance_, &SetPortValue, this, 0, nullptr);
  lilv_state_free(state);
  return true;
}

std::vector<std::pair<std::string, std::string>> Lv2Instance::Presets() {
  std::vector<std::pair<std::string, std::string>> presets;
  LilvNode* preset_class = world_.Uri(LV2_PRESETS__Preset);
  LilvNode* label_property = world_.Uri(LILV_NS_RDFS "label");
  LilvNodes* related = lilv_plugin_get_related(world_.Plugin(), preset_class);
  LILV_FOREACH (nodes, i, related) {
    const LilvNode* preset = lilv_nodes_get(related, i);
    lilv_world_load_resource(world_.World(), preset);
    LilvNode* label = lilv_world_get(world_.World(), preset, label_property, nullptr);
    presets.emplace_back(lilv_node_as_uri(preset), label ? lilv_node_as_string(label) : "");
    lilv_node_free(label);
  }
  lilv_nodes_free(related);
  lilv_node_free(label_property);
  lilv_node_free(preset_class);
  return presets;
}

void Lv2Effect::Setup(double rate, int, bool) {
  std::array<float, kControlCount> carried{};
  const bool carry = instance_ != nullptr;
  if (carry) {
    for (std::uint32_t i = 0; i < kControlCount; ++i) carried[i] = instance_->Control(i);
  }
  instance_.reset();
  instance_ = std::make_unique<Lv2Instance>(rate);
  if (!instance_->Valid()) throw std::runtime_error("Brindle.lv2 did not instantiate");
  if (carry) {
    for (std::uint32_t i = 0; i < kControlCount; ++i) instance_->SetControl(i, carried[i]);
  }
}

void Lv2Effect::SelectPreset(int preset) {
  const auto presets = instance_->Presets();
  if (preset < 0 || preset >= static_cast<int>(presets.size()) ||
      !instance_->ApplyPreset(presets[static_cast<size_t>(preset)].first))
    throw std::runtime_error("no such preset");
}

void Lv2Effect::ProcessFloat(float* input, float* out0, float* out1, int frames, bool) {
  instance_->Run(input, out0, out1, static_cast<std::uint32_t>(frames));
}

}  // namespace lv2test

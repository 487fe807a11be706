/*
 * Derives the preset provider's id and name from a plug-in's description, and maps a host's load
 * key back to a preset index.
 */
#include "host/clap/ClapFactoryPresets.h"

#include <cstring>

#include "host/clap/ClapAbi.h"

namespace plug::clap_presets {

std::string ProviderId(const PluginDescription& plugin) {
  return std::string(plugin.identity.clap_id) + ".factory-presets";
}

std::string ProviderName(const PluginDescription& plugin) {
  return std::string(plugin.effect_name) + " factory presets";
}

int PresetIndexOfKey(const PluginDescription& plugin, const char* key) {
  if (key == nullptr) return -1;
  for (int i = 0; i < plugin.presets.size(); ++i) {
    // The first match wins, so of two presets with the same name only the earlier is found.
    if (std::strcmp(key, LoadKey(plugin.presets[i])) == 0) return i;
  }
  return -1;
}

bool IsModuleLocation(std::uint32_t kind, const char* location) {
  return kind == clap::preset_location::kPlugin && (location == nullptr || location[0] == '\0');
}

}  // namespace plug::clap_presets

#pragma once

#include <cstdint>
#include <string>

#include "framework/plug/PluginDescription.h"

namespace plug {

// How the CLAP module names its plug-ins' factory presets to hosts, for the
// preset-discovery factory that lists them and the preset-load extension that
// loads them: one provider per plug-in, whose presets live inside the module (a
// plug-in location, no path), each found by its name as the load key. All from
// the plug-in's description; constant, any thread.
namespace clap_presets {

// "<the plug-in's CLAP id>.factory-presets": unique in the module, stable.
std::string ProviderId(const PluginDescription& plugin);
// What hosts show for the provider and its one location.
std::string ProviderName(const PluginDescription& plugin);
constexpr const char* kLocationName = "Factory presets";

inline const char* LoadKey(const PresetDescription& preset) { return preset.name; }
// The index of the factory preset of `plugin` whose load key is `key`, or -1.
int PresetIndexOfKey(const PluginDescription& plugin, const char* key);

// Whether a host's location is the module's own: kind "plug-in" and no path (a
// host may pass an empty one for none).
bool IsModuleLocation(std::uint32_t kind, const char* location);

}  // namespace clap_presets
}  // namespace plug

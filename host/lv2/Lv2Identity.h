#pragma once

#include <string>

#include "framework/plug/PluginDescription.h"

// The module's permanent identities, made from each plug-in's description.
// Hosts store the plug-in URIs, the preset URIs and the port symbols in
// sessions: none may change once published.
namespace lv2 {

// The plug-in's one X11 UI (for a plug-in with an editor): "<plug-in URI>#ui".
inline std::string UiUri(const plug::PluginDescription& plugin) {
  return std::string(plugin.identity.lv2_uri) + "#ui";
}

// The part of a URI or file name made from a display name: "Serial Shaper" -> "serial-shaper".
std::string UriSlug(const std::string& name);

// A factory preset: "<plug-in URI>#preset-<slug of its name>".
inline std::string PresetUri(const plug::PluginDescription& plugin, const std::string& name) {
  return std::string(plugin.identity.lv2_uri) + "#preset-" + UriSlug(name);
}

// The project's version as LV2 spells it. The URI is the major version; an odd or
// zero minor (or an odd micro) version marks a development build that hosts hide,
// so each release maps to even numbers: minor 2 * (100 * major + minor), micro
// 2 * patch. Later releases always get larger numbers.
constexpr int Lv2MinorVersion(int major, int minor) { return 2 * (100 * major + minor); }
constexpr int Lv2MicroVersion(int patch) { return 2 * patch; }

}  // namespace lv2

#pragma once

#include <cstdint>
#include <cstring>
#include <memory>

#include "PluginDescription.h"

namespace plug {

class IPlugBase;

// What a module holds, defined by the effect library it links: the plug-ins it
// offers, in the order hosts list them, and how an instance of each is made.
// Adapters reach the effect through these alone. Any thread.
Table<const PluginDescription*> ModulePlugins();
// One instance of a plug-in of ModulePlugins() (compared by address), without an
// editor: what the command-line tool and the LV2 DSP binary run. Null for a
// description that is not one of them. Any thread but the audio thread.
std::unique_ptr<IPlugBase> CreateEffect(const PluginDescription& description);
// The same with its editor, made when a host asks for it: what the modules run.
std::unique_ptr<IPlugBase> CreatePlug(const PluginDescription& description);

// The plug-in of ModulePlugins() that `matches`, or null.
template <typename Matches>
const PluginDescription* FindPlugin(Matches matches) {
  for (const PluginDescription* plugin : ModulePlugins()) {
    if (plugin != nullptr && matches(*plugin)) return plugin;
  }
  return nullptr;
}

inline const PluginDescription* PluginByClapId(const char* id) {
  if (id == nullptr) return nullptr;
  return FindPlugin([id](const PluginDescription& p) { return std::strcmp(p.identity.clap_id, id) == 0; });
}

inline const PluginDescription* PluginByLv2Uri(const char* uri) {
  if (uri == nullptr) return nullptr;
  return FindPlugin([uri](const PluginDescription& p) { return std::strcmp(p.identity.lv2_uri, uri) == 0; });
}

inline const PluginDescription* PluginByUniqueId(std::int32_t unique_id) {
  return FindPlugin([unique_id](const PluginDescription& p) { return p.unique_id == unique_id; });
}

}  // namespace plug

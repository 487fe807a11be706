/*
 * Matches a role to a plug-in by shape, not by name: the role fixes the two channel counts and
 * whether the Link parameter must be there, and a description has to meet all three.
 */
#include "tools/brindle-split/RolePlugins.h"

#include "effect/BrindleParameters.h"
#include "framework/plug/ModuleContents.h"

namespace split {

const plug::PluginDescription* PluginFor(EffectRole role) {
  // A linked splitter asks for 2 in and 4 out, an unlinked shaper for 1 in and 1 out.
  const int inputs = Links(role) ? 2 : 1;
  const int outputs = Shapes(role) ? inputs : 2 * inputs;
  return plug::FindPlugin([&](const plug::PluginDescription& plugin) {
    return plug::ChannelCount(plugin.inputs) == inputs &&
           plug::ChannelCount(plugin.outputs) == outputs &&
           (plug::ParameterIndexOfId(plugin, kLinkId) >= 0) == Links(role);
  });
}

int PartsOf(const plug::PluginDescription& plugin) {
  const int inputs = plug::ChannelCount(plugin.inputs);
  // Without inputs there is nothing to divide by, so the answer is 0.
  return inputs > 0 ? plug::ChannelCount(plugin.outputs) / inputs : 0;
}

}  // namespace split

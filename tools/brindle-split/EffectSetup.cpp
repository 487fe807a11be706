/*
 * Turns the options into the plug-ins and settings of a run. Unlinked, the given settings go to
 * the single plug-in as they are; linked, they go to the pair's, and the single one's are read
 * back from a configured instance.
 */
#include "tools/brindle-split/EffectSetup.h"

#include "effect/BrindleParameters.h"
#include "tools/brindle-split/EffectRunner.h"
#include "tools/brindle-split/RolePlugins.h"
#include "tools/brindle-split/SplitError.h"

namespace split {
namespace {

const plug::PluginDescription& Plugin(EffectRole role) {
  const plug::PluginDescription* plugin = PluginFor(role);
  if (plugin == nullptr) throw SplitError(RoleOptions(role) + ": this build has no plug-in for that");
  return *plugin;
}

}  // namespace

EffectSetup MakeEffectSetup(const SplitOptions& options) {
  EffectSetup setup;
  EffectSettings given;
  given.preset = options.preset;
  given.settings = options.settings;
  setup.linked = options.link;
  setup.single = &Plugin(RoleFor(options.shape, false));
  setup.parts = PartsOf(*setup.single);
  if (!options.link) {
    setup.single_settings = given;
    return setup;
  }
  setup.pair = &Plugin(options.Role());
  setup.pair_settings = given;
  // The probe only has its parameter values read and processes no audio, so the sample rate and
  // the block of 1 do not matter. Reading the values back takes in what the preset set as well as
  // the single settings.
  EffectRunner probe(*setup.pair, given, plug::kInitialSampleRate, 1);
  setup.single_settings = SettingsLike(probe.Plug(), *setup.single);
  const int link = plug::ParameterIndexOfId(*setup.pair, kLinkId);
  if (const plug::PlugParameter* parameter = probe.Plug().ParameterAt(link)) {
    setup.link_amount = parameter->CurrentValue();
  }
  return setup;
}

}  // namespace split

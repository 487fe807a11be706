/*
 * Builds the tables of parameters and presets that the command line's options are drawn from, by
 * asking live effect instances. ModuleCatalogue makes one instance for each role and passes it to
 * CatalogueFromPlug; a role without a plug-in keeps an empty entry.
 */
#include "tools/brindle-split/EffectCatalogue.h"

#include <memory>
#include <vector>

#include "effect/BrindleParameters.h"
#include "tools/brindle-split/RolePlugins.h"

namespace split {
namespace {

// Parameters whose names would read as general options: --link picks the
// linked plug-ins and --output the stems' folder.
struct Spelling {
  std::uint32_t id;
  const char* option;
};
constexpr Spelling kSpelledApart[] = {{kLinkId, "link-amount"}, {kOutputId, "output-gain"}};

// The exceptions are matched by parameter ID, so they hold whatever the parameter is called; every
// other option comes from the name.
std::string OptionFor(const plug::PlugParameter& parameter) {
  for (const Spelling& spelling : kSpelledApart) {
    if (spelling.id == parameter.Id()) return spelling.option;
  }
  return OptionNameFor(parameter.Name());
}

}  // namespace

PluginCatalogue CatalogueFromPlug(const plug::IPlugBase& plug) {
  PluginCatalogue catalogue;
  catalogue.name = plug.Description().effect_name;
  for (int i = 0; i < plug.ParameterCount(); ++i) {
    const plug::PlugParameter* parameter = plug.ParameterAt(i);
    if (parameter == nullptr) continue;
    ParameterInfo info;
    // The plug-in's own index is kept because null parameters are skipped, so a place in this list
    // need not equal it.
    info.index = i;
    info.id = parameter->Id();
    info.name = parameter->Name();
    info.option = OptionFor(*parameter);
    info.unit = parameter->Label();
    info.minimum = parameter->Minimum();
    info.maximum = parameter->Maximum();
    info.default_value = parameter->Default();
    info.precision = parameter->DisplayPrecision();
    if (parameter->DisplayTextCount() > 0) {
      // One choice for each whole step, both ends included: a range of 0 to 3 gives four. A
      // missing text still adds an empty entry, so that choice k stays the value minimum + k.
      for (double value = info.minimum; value <= info.maximum; value += 1.0) {
        const char* text = parameter->DisplayTextFor(value);
        info.choices.push_back(text != nullptr ? text : "");
      }
    }
    catalogue.parameters.push_back(info);
  }
  for (int i = 0; i < plug.PresetCount(); ++i) {
    const plug::PresetSlot* slot = plug.PresetAt(i);
    if (slot != nullptr && slot->initialised) catalogue.presets.push_back(slot->name);
  }
  return catalogue;
}

EffectCatalogue ModuleCatalogue() {
  // All instances first: each may build its tables in the background, and
  // they do so side by side until the last one goes.
  std::vector<std::unique_ptr<plug::IPlugBase>> instances;
  for (EffectRole role : kEffectRoles) {
    const plug::PluginDescription* plugin = PluginFor(role);
    // A null is stored for a role without a plug-in, because the next loop finds instances by the
    // role's number; kEffectRoles must therefore list the roles in the order of their numbers,
    // from 0.
    instances.push_back(plugin != nullptr ? plug::CreateEffect(*plugin) : nullptr);
  }
  EffectCatalogue catalogue;
  for (EffectRole role : kEffectRoles) {
    const auto& instance = instances[static_cast<size_t>(role)];
    if (instance) catalogue.plugins[static_cast<size_t>(role)] = CatalogueFromPlug(*instance);
  }
  return catalogue;
}

}  // namespace split

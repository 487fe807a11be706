/*
 * Turns a live effect instance into plain data: its parameters with range, default and option
 * name, then the names of its initialised presets.
 */
#include "tools/brindle-split/EffectCatalogue.h"

namespace split {

EffectCatalogue CatalogueFromPlug(const plug::IPlugBase& plug) {
  EffectCatalogue catalogue;
  for (int i = 0; i < plug.ParameterCount(); ++i) {
    const plug::PlugParameter* parameter = plug.ParameterAt(i);
    if (parameter == nullptr) continue;
    ParameterInfo info;
    // The effect's own index is stored because skipped null parameters can make the position in
    // the list differ from it.
    info.index = i;
    info.name = parameter->Name();
    info.option = OptionNameFor(parameter->Name());
    info.unit = parameter->Label();
    info.minimum = parameter->Minimum();
    info.maximum = parameter->Maximum();
    info.default_value = parameter->Default();
    info.precision = parameter->DisplayPrecision();
    catalogue.parameters.push_back(info);
  }
  for (int i = 0; i < plug.PresetCount(); ++i) {
    const plug::PresetSlot* slot = plug.PresetAt(i);
    if (slot != nullptr && slot->initialised) catalogue.presets.push_back(slot->name);
  }
  return catalogue;
}

}  // namespace split

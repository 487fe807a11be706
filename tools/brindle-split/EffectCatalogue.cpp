#include "tools/brindle-split/EffectCatalogue.h"

namespace split {

EffectCatalogue CatalogueFromPlug(const plug::IPlugBase& plug) {
  EffectCatalogue catalogue;
  for (int i = 0; i < plug.ParameterCount(); ++i) {
    const plug::PlugParameter* parameter = plug.ParameterAt(i);
    if (parameter == nullptr) continue;
    ParameterSpec spec;
    spec.index = i;
    spec.name = parameter->Name();
    spec.option = OptionNameFor(parameter->Name());
    spec.unit = parameter->Label();
    spec.minimum = parameter->Minimum();
    spec.maximum = parameter->Maximum();
    spec.default_value = parameter->Default();
    spec.precision = parameter->DisplayPrecision();
    catalogue.parameters.push_back(spec);
  }
  for (int i = 0; i < plug.PresetCount(); ++i) {
    const plug::PresetSlot* slot = plug.PresetAt(i);
    if (slot != nullptr && slot->initialised) catalogue.presets.push_back(slot->name);
  }
  return catalogue;
}

}  // namespace split

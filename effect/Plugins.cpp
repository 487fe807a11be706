// How an instance of each of the family's plug-ins is made.
#include "effect/Plugins.h"

#include "effect/Brindle.h"
#include "effect/BrindleDescription.h"
#include "effect/BrindleShaper.h"
#include "effect/BrindleStereo.h"

std::unique_ptr<plug::IPlugBase> MakeBrindlePlugin(const plug::PluginDescription& description,
                                                   plug::EditorMaker make_editor) {
  // Descriptions are matched by address, not by content: a copy of kBrindleDescription with equal
  // fields would match nothing here and reach the null return.
  if (&description == &kBrindleDescription) return std::make_unique<Brindle>(make_editor);
  if (&description == &kBrindleStereoDescription) return std::make_unique<BrindleStereo>(make_editor);
  // One class serves both shaper descriptions, so unlike the other two it has to be told which one
  // it is made for.
  if (&description == &kBrindleShaperDescription || &description == &kBrindleShaperStereoDescription)
    return std::make_unique<BrindleShaper>(description, make_editor);
  return nullptr;
}

namespace plug {

std::unique_ptr<IPlugBase> CreateEffect(const PluginDescription& description) {
  return MakeBrindlePlugin(description, nullptr);
}

}  // namespace plug

// The family's plug-ins, in the order every module offers them. Apart from the
// effects themselves so that build-time tools (the VST3 module information
// writer, also built for the build machine in a cross build) can read it alone.
#include "effect/BrindleDescription.h"
#include "framework/plug/ModuleContents.h"

namespace {

constexpr const plug::PluginDescription* kPlugins[] = {
    &kBrindleDescription, &kBrindleStereoDescription, &kBrindleShaperDescription,
    &kBrindleShaperStereoDescription};

}  // namespace

namespace plug {

Table<const PluginDescription*> ModulePlugins() { return kPlugins; }

}  // namespace plug

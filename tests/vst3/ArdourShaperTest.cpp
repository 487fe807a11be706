// Both shapers from the VST3 bundle in an Ardour session: louder attacks at
// Transient Gain +6 dB with the tails unchanged, the input itself at the
// "Neutral" program, every parameter back after saving and reloading
// (ArdourShaperSession.h).

#include <gtest/gtest.h>

#include "effect/BrindleDescription.h"
#include "tests/hosts/vst3/Vst3TestModule.h"
#include "tests/vst3/ArdourShaperSession.h"

namespace vst3test {
namespace {

TEST(ArdourShaperTest, ShapeDrumsInASessionAndKeepEveryParameter) {
  // Ardour finds a VST3 class by its name.
  ExpectShapersInArdour(Vst3TestModule::BuiltBundle(), "VST3_PATH", "VST3",
                        {{&kBrindleShaperDescription, kBrindleShaperDescription.effect_name},
                         {&kBrindleShaperStereoDescription, kBrindleShaperStereoDescription.effect_name}});
}

}  // namespace
}  // namespace vst3test

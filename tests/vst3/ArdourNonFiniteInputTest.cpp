// The splitters from the VST3 bundle in an Ardour session, a sample that is not a
// number in their take (ArdourNonFiniteSession.h).

#include <gtest/gtest.h>

#include "effect/BrindleDescription.h"
#include "tests/hosts/vst3/Vst3TestModule.h"
#include "tests/vst3/ArdourNonFiniteSession.h"

namespace vst3test {
namespace {

TEST(ArdourNonFiniteInputTest, TheSplitGoesOnAfterASampleThatIsNotANumber) {
  // Ardour finds a VST3 class by its name.
  ExpectSplitAfterABadSampleInArdour(Vst3TestModule::BuiltBundle(), "VST3_PATH", "VST3",
                                     {{&kBrindleDescription, kBrindleDescription.effect_name},
                                      {&kBrindleStereoDescription, kBrindleStereoDescription.effect_name}});
}

}  // namespace
}  // namespace vst3test

// The splitters from the LV2 bundle in an Ardour session, a sample that is not a
// number in their take (tests/vst3/ArdourNonFiniteSession.h).

#include <gtest/gtest.h>

#include "effect/BrindleDescription.h"
#include "tests/hosts/lv2/Lv2TestHost.h"
#include "tests/vst3/ArdourNonFiniteSession.h"

namespace lv2test {
namespace {

TEST(Lv2ArdourNonFiniteInputTest, TheSplitGoesOnAfterASampleThatIsNotANumber) {
  // Ardour finds an LV2 plug-in by its URI.
  vst3test::ExpectSplitAfterABadSampleInArdour(
      Lv2World::BuiltBundle(), "LV2_PATH", "LV2",
      {{&kBrindleDescription, kBrindleDescription.identity.lv2_uri},
       {&kBrindleStereoDescription, kBrindleStereoDescription.identity.lv2_uri}});
}

}  // namespace
}  // namespace lv2test

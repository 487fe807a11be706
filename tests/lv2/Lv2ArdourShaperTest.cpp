// Both shapers from the LV2 bundle in an Ardour session: louder attacks at
// Transient Gain +6 dB with the tails unchanged, the input itself at the
// "Neutral" preset, every parameter back after saving and reloading
// (tests/vst3/ArdourShaperSession.h).

#include <gtest/gtest.h>

#include "effect/BrindleDescription.h"
#include "tests/hosts/lv2/Lv2TestHost.h"
#include "tests/vst3/ArdourShaperSession.h"

namespace lv2test {
namespace {

TEST(Lv2ArdourShapers, ShapeDrumsInASessionAndKeepEveryParameter) {
  vst3test::ExpectShapersInArdour(
      Lv2World::BuiltBundle(), "LV2_PATH", "LV2",
      {{&kBrindleShaperDescription, kBrindleShaperDescription.identity.lv2_uri},
       {&kBrindleShaperStereoDescription, kBrindleShaperStereoDescription.identity.lv2_uri}});
}

}  // namespace
}  // namespace lv2test

// The controller's copy of a value: stored, the effect not told.
#include <gtest/gtest.h>

#include <limits>

#include "host/vst3/Vst3Parameters.h"
#include "tests/framework/FakePlug.h"

namespace plug::testing {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(Vst3ValueOnly, ValueOnlySetDoesNotNotify) {
  FakePlug plug;
  EXPECT_TRUE(vst3params::StoreValueOnly(plug, 0, 0.2));
  EXPECT_EQ(plug.ParameterAt(0)->CurrentValue(), 0.2);
  EXPECT_FALSE(vst3params::StoreValueOnly(plug, 0, kNaN));
  EXPECT_FALSE(vst3params::StoreValueOnly(plug, 9, 0.2));
  EXPECT_TRUE(vst3params::StoreValueOnly(plug, 0, -3.0));
  EXPECT_EQ(plug.ParameterAt(0)->CurrentValue(), 0.0);
  EXPECT_TRUE(plug.notified.empty());
}

}  // namespace
}  // namespace plug::testing

// The default's normalised position maps back onto the plain default exactly,
// whatever the range and shape (a plain round trip through the power is often
// off by a unit in the last place), so hosts that reset to it set the default.

#include <gtest/gtest.h>

#include "framework/plug/PlugParameter.h"

namespace plug {
namespace {

TEST(PlugParameterDefaultTest, EveryDefaultOnTheStepGridComesBackExactly) {
  struct Range {
    double minimum, maximum, shape;
  };
  for (const Range& range : {Range{0.0, 100.0, 2.0}, Range{1.0, 100.0, 2.0},
                             Range{0.1, 100.0, 1.0}, Range{-60.0, -20.0, 1.0},
                             Range{1.0, 10.0, 2.0}, Range{-4.0, 0.0, 2.0},
                             Range{-4.0, 0.0, 3.0}, Range{0.0, 1.0, 0.5}}) {
    const int steps = static_cast<int>((range.maximum - range.minimum) / 0.1 + 0.5);
    for (int i = 0; i <= steps; ++i) {
      const double plain = range.minimum + i * 0.1;
      if (plain > range.maximum) break;
      PlugParameter parameter;
      parameter.DefineDouble("p", plain, range.minimum, range.maximum, 0.1);
      parameter.SetShapeExponent(range.shape);
      const double normalized = parameter.DefaultNormalized();
      ASSERT_EQ(parameter.NormalizedToPlain(normalized), parameter.Default())
          << range.minimum << ".." << range.maximum << " shape " << range.shape << " default "
          << plain;
      // And it is where the default sits on the shaped travel.
      ASSERT_EQ(normalized, parameter.GetNormalized());
    }
  }
}

}  // namespace
}  // namespace plug

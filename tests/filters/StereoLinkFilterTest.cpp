// The detector link of StereoLinkFilter.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "filters/dynamic/StereoLinkFilter.h"
#include "tests/filters/SignalFeeder.h"

using QuorTest::Samples;
using QuorTest::SignalFeeder;

namespace
{
  constexpr double infinity = std::numeric_limits<double>::infinity();

  TEST(StereoLinkFilter, UnlinkedCopiesEachChannelWhateverTheOtherCarries)
  {
    Quor::StereoLinkFilter<double> link;
    EXPECT_EQ(link.get_link(), 0.0);
    SignalFeeder feeder(link);
    const Samples first = {0.25, 0.0, 1e-310, 3};
    const Samples second = {infinity, std::nan(""), 2, 0};
    // At link 0 the samples must be copied, not blended with a zero weight: 0 * infinity and 0 *
    // NaN are both NaN and would spoil the first channel.
    const auto outputs = feeder.feed({first, second});
    EXPECT_EQ(outputs[0], first);
    EXPECT_TRUE(std::isinf(outputs[1][0]));
    EXPECT_TRUE(std::isnan(outputs[1][1]));
  }

  TEST(StereoLinkFilter, FullyLinkedGivesBothTheSameMean)
  {
    Quor::StereoLinkFilter<double> link;
    link.set_link(1.0);
    SignalFeeder feeder(link);
    const Samples first = {1, 0.1, 3e-5, 0.7};
    const Samples second = {0, 0.3, 0.9, 1e-300};
    const auto outputs = feeder.feed({first, second});
    EXPECT_EQ(outputs[0][0], 0.5);
    for(std::size_t k = 0; k < first.size(); ++k)
    {
      EXPECT_EQ(outputs[0][k], outputs[1][k]) << k;  // the same bits, not only close
    }
  }

  TEST(StereoLinkFilter, PartlyLinkedBlendsTowardsTheOther)
  {
    Quor::StereoLinkFilter<double> link;
    link.set_link(0.5);
    SignalFeeder feeder(link);
    // Each output keeps 1 - link / 2 of its own input and takes link / 2 of the other, so the
    // first pair gives 0.75 * 1 + 0.25 * 0 = 0.75 and 0.75 * 0 + 0.25 * 1 = 0.25.
    const auto outputs = feeder.feed({Samples{1, 0.2}, Samples{0, 0.6}});
    EXPECT_EQ(outputs[0][0], 0.75);
    EXPECT_EQ(outputs[1][0], 0.25);
    // Each lies between its own input and the mean.
    EXPECT_GT(outputs[0][1], 0.2);
    // The mean of 0.2 and 0.6 is 0.4, and the outputs are about 0.3 and 0.5. Bounds are used
    // because these decimals have no exact binary form.
    EXPECT_LT(outputs[0][1], 0.4);
    EXPECT_LT(outputs[1][1], 0.6);
    EXPECT_GT(outputs[1][1], 0.4);
  }

  TEST(StereoLinkFilter, RefusesALinkOutsideZeroToOne)
  {
    Quor::StereoLinkFilter<double> link;
    link.set_link(0.25);
    // The first two values lie just past either end of the range; NaN must be refused as well.
    for(double bad : {-0.01, 1.01, std::nan("")})
    {
      EXPECT_THROW(link.set_link(bad), std::out_of_range) << bad;
      EXPECT_EQ(link.get_link(), 0.25);
    }
  }
}

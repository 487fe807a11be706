// The gain application of ApplyGainFilter.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "filters/core/OneMinusFilter.h"
#include "filters/dynamic/ApplyGainFilter.h"
#include "tests/filters/SignalFeeder.h"

using QuorTest::Samples;
using QuorTest::SignalFeeder;

namespace
{
  // Two channels need four inputs: the gain of channel c is at port 2c and its signal at port 2c +
  // 1.
  TEST(ApplyGainFilter, PortsComeInGainSignalPairs)
  {
    Quor::ApplyGainFilter<double> apply(2);
    EXPECT_EQ(apply.get_input_port_count(), 4);
    EXPECT_EQ(apply.get_output_port_count(), 2);
    EXPECT_EQ(apply.get_output_history_length(), 1);
  }

  // The samples are fed as gain, signal, gain, signal. EXPECT_EQ holds 0.0 and -0.0 to be equal,
  // so the sign of the zero products is not checked here but in the last test.
  TEST(ApplyGainFilter, MultipliesGainBySignalPerChannel)
  {
    Quor::ApplyGainFilter<double> apply(2);
    SignalFeeder feeder(apply);
    const Samples signal = {0.5, -0.25, 3};
    const auto outputs = feeder.feed({Samples{1, 0, -1}, signal, Samples{0, 1, 2}, signal});
    EXPECT_EQ(outputs[0], (Samples{0.5, -0.0, -3}));
    EXPECT_EQ(outputs[1], (Samples{0, -0.25, 6}));
  }

  // The same signal is weighted by g and by 1 - g. For gain 0.125 and sample -0.25 the parts are
  // -0.03125 and -0.21875, which add up to -0.25 again.
  TEST(ApplyGainFilter, GainAndComplementAddUpToTheSignal)
  {
    const Samples gains = {0.0, 0.125, 0.5, 1.0, 0.75};
    const Samples signal = {0.5, -0.25, 1.0, 0.3, -2.0};
    Quor::OneMinusFilter<double> one_minus(1);
    SignalFeeder complement_feeder(one_minus);
    const Samples complement = complement_feeder.feed(gains);
    Quor::ApplyGainFilter<double> apply(2);
    SignalFeeder feeder(apply);
    const auto outputs = feeder.feed({gains, signal, complement, signal});
    for(std::size_t k = 0; k < signal.size(); ++k)
    {
      EXPECT_DOUBLE_EQ(outputs[0][k] + outputs[1][k], signal[k]) << k;
    }
  }

  TEST(ApplyGainFilter, AProductThatIsNotFiniteIsSilence)
  {
    // A part of a sample that is not a number (or of an infinity) was not a number too;
    // a host mixing it lost the mix.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
      double gain;
      double signal;
      double product;
    };
    // The replacement is +0.0 even where the sample is -inf. What counts is the product: 1e10
    // times 1e300 overflows and becomes 0, while 0.75 times 1e300 is finite and passes. A true
    // zero product keeps its sign, as 0.0 times -0.5 gives -0.0.
    const Case cases[] = {{0.5, nan, 0.0}, {0.0, nan, 0.0}, {1.0, inf, 0.0}, {0.0, inf, 0.0}, {0.25, -inf, 0.0},
      {nan, 0.5, 0.0}, {inf, 0.5, 0.0}, {1e10, 1e300, 0.0}, {0.75, 1e300, 0.75 * 1e300},
      {0.0, -0.5, -0.0}, {1.0, std::numeric_limits<double>::max(), std::numeric_limits<double>::max()},
      {0.5, -3.0, -1.5}};
    Samples gains, signal;
    for(const Case& c : cases)
    {
      gains.push_back(c.gain);
      signal.push_back(c.signal);
    }
    // Several lengths, so that the wide loops and their tails both meet every case.
    for(std::size_t length : {std::size_t{1}, std::size_t{3}, std::size_t{5}, std::size_t{9}, gains.size()})
    {
      Quor::ApplyGainFilter<double> apply(1);
      SignalFeeder feeder(apply);
      // An incomplete group at the end is dropped: of the 12 cases, length 5 reaches ten and
      // length 9 reaches nine. Lengths 1, 3 and 12 reach them all.
      for(std::size_t start = 0; start + length <= gains.size(); start += length)
      {
        const Samples g(gains.begin() + start, gains.begin() + start + length);
        const Samples x(signal.begin() + start, signal.begin() + start + length);
        const Samples output = feeder.feed({g, x})[0];
        for(std::size_t k = 0; k < length; ++k)
        {
          const Case& c = cases[start + k];
          SCOPED_TRACE(testing::Message() << c.gain << " x " << c.signal);
          EXPECT_EQ(output[k], c.product);
          // Needed beside EXPECT_EQ, which cannot tell -0.0 from 0.0.
          EXPECT_EQ(std::signbit(output[k]), std::signbit(c.product));
        }
      }
    }
  }
}

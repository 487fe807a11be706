// Ports, rates and the pull cycle of BaseFilter.
#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/filters/TestFilters.h"

using QuorTest::ComputeLog;
using QuorTest::CountingSource;
using QuorTest::message_of;
using QuorTest::ProbeFilter;
using QuorTest::set_rates;

namespace
{
  const char* const output_rate_zero = "Output sampling rate is 0, must be non 0 to compute the needed size for filters processing";

  TEST(GraphProtocol, FreshFilterHasNoRatesNoConnectionsAndIsNotPending)
  {
    ProbeFilter filter(2, 1);
    EXPECT_EQ(filter.get_input_sampling_rate(), 0);
    EXPECT_EQ(filter.get_output_sampling_rate(), 0);
    EXPECT_FALSE(filter.is_pending());
    EXPECT_EQ(filter.get_last_block_size(), 0);
    for(std::int32_t port = 0; port < 2; ++port)
    {
      // An output port of -1 and a null filter together mark an unconnected input port.
      EXPECT_EQ(filter.get_connection(port).output_port, -1);
      EXPECT_EQ(filter.get_connection(port).filter, nullptr);
    }
  }

  TEST(GraphProtocol, DiamondComputesEachFilterOnceInDepthFirstPortOrder)
  {
    ComputeLog log;
    CountingSource<double> a(1, 0, &log, "A");
    ProbeFilter b(1, 1, 0, 0, &log, "B");
    ProbeFilter c(1, 1, 0, 0, &log, "C");
    ProbeFilter d(2, 1, 0, 0, &log, "D");
    b.set_input_port(0, &a, 0);
    c.set_input_port(0, &a, 0);
    d.set_input_port(0, &b, 0);
    d.set_input_port(1, &c, 0);
    set_rates(44100, a, b, c, d);

    // One call on the last filter drives the graph: D pulls port 0, so B pulls A and runs; then
    // port 1 pulls C, which finds A already computed for this cycle.
    d.process(4);
    EXPECT_EQ(log, (ComputeLog{"A", "B", "C", "D"}));
    // Both branches read the one block A produced.
    EXPECT_EQ(d.input_blocks.back(), (std::vector<double>{1, 2, 3, 4}));
    // The source counts upward across blocks, so a second run of A in the cycle would have given C
    // 5 to 8.
    EXPECT_EQ(c.input_blocks.back(), (std::vector<double>{1, 2, 3, 4}));
    EXPECT_FALSE(a.is_pending());
    EXPECT_EQ(d.get_last_block_size(), 4);
  }

  TEST(GraphProtocol, TwoCyclesInARowComputeTheGraphTwice)
  {
    ComputeLog log;
    CountingSource<double> a(1, 0, &log, "A");
    ProbeFilter b(1, 1, 0, 0, &log, "B");
    b.set_input_port(0, &a, 0);
    set_rates(48000, a, b);
    b.process(3);
    b.process(2);
    EXPECT_EQ(log, (ComputeLog{"A", "B", "A", "B"}));
    // The source went on from 3, so it ran again: the mark that stops double computation within a
    // cycle must not outlast it.
    EXPECT_EQ(b.input_blocks.back(), (std::vector<double>{4, 5}));
    EXPECT_EQ(b.get_last_block_size(), 2);
  }

  TEST(GraphProtocol, ProcessZeroMarksButComputesNothing)
  {
    ComputeLog log;
    CountingSource<double> a(1, 0, &log, "A");
    ProbeFilter b(1, 1, 0, 0, &log, "B");
    b.set_input_port(0, &a, 0);
    set_rates(44100, a, b);
    // A zero-length step passes through the whole graph and leaves both filters pending without
    // calling their computation. The next real step clears that state and still computes each
    // filter once.
    b.process(0);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(a.is_pending());
    EXPECT_TRUE(b.is_pending());
    b.process(5);
    EXPECT_EQ(log, (ComputeLog{"A", "B"}));
    EXPECT_FALSE(a.is_pending());
    EXPECT_FALSE(b.is_pending());
  }

  TEST(GraphProtocol, OutputRateZeroThrowsOnlyForNonEmptyBlocks)
  {
    CountingSource<double> source;
    // The output rate is needed only to work out input block sizes, so a fresh filter with rate 0
    // accepts an empty step.
    EXPECT_NO_THROW(source.process(0));
    EXPECT_EQ(message_of<std::runtime_error>([&] { source.process(8); }), output_rate_zero);
    // The abandoned step leaves the filter pending.
    EXPECT_TRUE(source.is_pending());
    EXPECT_TRUE(source.block_sizes.empty());
  }

  TEST(GraphProtocol, InputRateSetsOutputRateOnlyWhileItIsUnset)
  {
    ProbeFilter filter(1, 1);
    // The output rate is still 0, so it takes the input rate as well. From then on only its own
    // setter changes it, as the 48000 below shows.
    filter.set_input_sampling_rate(44100);
    EXPECT_EQ(filter.get_input_sampling_rate(), 44100);
    EXPECT_EQ(filter.get_output_sampling_rate(), 44100);
    filter.set_input_sampling_rate(48000);
    EXPECT_EQ(filter.get_input_sampling_rate(), 48000);
    EXPECT_EQ(filter.get_output_sampling_rate(), 44100);
    filter.set_output_sampling_rate(96000);
    EXPECT_EQ(filter.get_output_sampling_rate(), 96000);
  }

  TEST(GraphProtocol, ConnectionErrorsInCheckOrder)
  {
    // Valid ports are 0 and 1 on both sides. The case {5, 7} is wrong on both and reports the
    // output port, which shows that this check comes first.
    CountingSource<double> upstream(2);
    ProbeFilter filter(2, 1);
    struct Case
    {
      std::int32_t input_port;
      std::int32_t output_port;
      const char* message;
    };
    const Case cases[] = {
      {0, 2, "Output port does not exist for this filter"},
      {0, -1, "Output port does not exist for this filter"},
      {5, 7, "Output port does not exist for this filter"},
      {2, 1, "Input port doesn't exist for this filter"},
      {-1, 0, "Input port doesn't exist for this filter"},
    };
    for(const Case& c : cases)
    {
      SCOPED_TRACE(testing::Message() << "input " << c.input_port << " output " << c.output_port);
      EXPECT_EQ(message_of<std::runtime_error>([&] { filter.set_input_port(c.input_port, &upstream, c.output_port); }), c.message);
      // Both checks run before anything is stored, so a refused call leaves each port as it was.
      EXPECT_EQ(filter.get_connection(0).filter, nullptr);
      EXPECT_EQ(filter.get_connection(1).filter, nullptr);
    }
  }

  TEST(GraphProtocol, RateMismatchThrowsButKeepsTheConnection)
  {
    CountingSource<double> upstream;
    ProbeFilter filter(1, 1);
    upstream.set_input_sampling_rate(44100);
    filter.set_input_sampling_rate(48000);
    EXPECT_EQ(message_of<std::runtime_error>([&] { filter.set_input_port(0, &upstream, 0); }),
      "Input sample rate from this filter must be equal to the output sample rate of the connected filter");
    // The connection is stored before the rates are compared, so a caller that catches this
    // exception is left with a connected port.
    EXPECT_EQ(filter.get_connection(0).filter, &upstream);
    EXPECT_EQ(filter.get_connection(0).output_port, 0);
  }

  TEST(GraphProtocol, RatesAreComparedOnlyWhenConnecting)
  {
    CountingSource<double> upstream;
    ProbeFilter filter(1, 1);
    // Both rates are still 0 and therefore equal, so the connection is accepted. Setting 44100 and
    // 48000 later is not checked again, not even by process.
    EXPECT_NO_THROW(filter.set_input_port(0, &upstream, 0));
    upstream.set_input_sampling_rate(44100);
    filter.set_input_sampling_rate(48000);
    EXPECT_NO_THROW(filter.process(4));
  }

  TEST(GraphProtocol, InputBlockSizeFollowsTheRateRatioTruncated)
  {
    CountingSource<double> upstream;
    ProbeFilter filter(1, 1);
    upstream.set_input_sampling_rate(22050);
    filter.set_input_sampling_rate(22050);
    // Has to follow the input rate, which filled the unset output rate with 22050. The connection
    // below then passes, since only this filter's input rate is compared with the upstream output
    // rate.
    filter.set_output_sampling_rate(44100);
    filter.set_input_port(0, &upstream, 0);
    // The probe reads only its input block: three samples for seven outputs.
    filter.process(3 * 2 + 1);
    // 7 * 22050 / 44100 = 3.5, truncated to 3.
    EXPECT_EQ(upstream.block_sizes, (std::vector<std::int64_t>{3}));
  }

  TEST(GraphProtocol, UnconnectedPortThrowsWithItsNumber)
  {
    CountingSource<double> upstream;
    ProbeFilter filter(12, 1);
    set_rates(44100, upstream, filter);
    for(std::int32_t port = 0; port < 12; ++port)
    {
      // Leaves out a port with a two-digit number, so the message must print the whole number.
      // Ports are pulled in order, which is why port 11, though connected, plays no part in the
      // failure.
      if(port != 10)
      {
        filter.set_input_port(port, &upstream, 0);
      }
    }
    EXPECT_EQ(message_of<std::runtime_error>([&] { filter.process(4); }), "Input port 10 is not connected");
    // The upstream filter was reached through the ports before 10 and computed.
    EXPECT_EQ(upstream.block_sizes.size(), 1u);
    // The exception leaves the step unfinished, and the filter keeps its pending mark.
    EXPECT_TRUE(filter.is_pending());
  }

  TEST(GraphProtocol, PortCountChangesDropAndAddConnections)
  {
    CountingSource<double> upstream;
    ProbeFilter filter(3, 1);
    set_rates(44100, upstream, filter);
    for(std::int32_t port = 0; port < 3; ++port)
    {
      filter.set_input_port(port, &upstream, 0);
    }
    // Shrinking keeps the connections of the ports that remain, here port 0, and forgets the rest.
    // The filter then processes without needing ports 1 and 2.
    filter.set_input_port_count(1);
    EXPECT_EQ(filter.get_input_port_count(), 1);
    EXPECT_EQ(filter.get_connection(0).filter, &upstream);
    EXPECT_NO_THROW(filter.process(2));

    filter.set_input_port_count(3);
    // Ports added by growing start unconnected; the connections dropped earlier do not come back.
    EXPECT_EQ(filter.get_connection(1).filter, nullptr);
    EXPECT_EQ(filter.get_connection(2).filter, nullptr);
    // Port 0 is still connected, so port 1 is the first one missing and the one named.
    EXPECT_EQ(message_of<std::runtime_error>([&] { filter.process(2); }), "Input port 1 is not connected");

    filter.set_output_port_count(2);
    EXPECT_EQ(filter.get_output_port_count(), 2);
  }

  TEST(GraphProtocol, NegativePortCountIsRefused)
  {
    EXPECT_THROW(ProbeFilter(-1, 1), std::invalid_argument);
    ProbeFilter filter(1, 1);
    EXPECT_THROW(filter.set_input_port_count(-2), std::invalid_argument);
    // The refusal comes before the count is changed, so the filter keeps its one port.
    EXPECT_EQ(filter.get_input_port_count(), 1);
  }

  TEST(GraphProtocol, NullUpstreamIsReportedAsAMissingOutputPort)
  {
    ProbeFilter filter(1, 1);
    // A null upstream has no output ports to offer, so it gets the same error as a port number out
    // of range and must not be dereferenced on the way.
    EXPECT_EQ(message_of<std::runtime_error>([&] { filter.set_input_port(0, nullptr, 0); }), "Output port does not exist for this filter");
  }
}

// Port arrays, carried history, sharing and sample type conversions of TypedBaseFilter.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <new>
#include <stdexcept>

#include "tests/filters/TestFilters.h"

using QuorTest::ConstantSource;
using QuorTest::CountingSource;
using QuorTest::ProbeFilter;
using QuorTest::set_rates;

namespace
{
  using History = std::vector<double>;

  /// A source feeding a probe that keeps `history` samples of output history.
  struct OutputHistoryFixture
  {
    // The source counts up from 1 and the probe passes its single input through, so each output
    // value is the running number of its sample. That lets the tests read from a history value
    // which sample was carried. The probe asks for no input history, which leaves only the output
    // side under test.
    explicit OutputHistoryFixture(std::int32_t history)
      : probe(1, 1, 0, history)
    {
      probe.set_input_port(0, &source, 0);
      set_rates(44100, source, probe);
    }
    // Declared before the probe, so it is destroyed after the filter that is connected to it.
    CountingSource<double> source;
    ProbeFilter probe;
  };

  TEST(TypedBuffers, SampleTypeCodes)
  {
    // The codes are pinned by number: integers by rising width, then float and double.
    EXPECT_EQ(CountingSource<std::int16_t>().sample_type(), 0);
    EXPECT_EQ(CountingSource<std::int32_t>().sample_type(), 1);
    EXPECT_EQ(CountingSource<std::int64_t>().sample_type(), 2);
    EXPECT_EQ(CountingSource<float>().sample_type(), 3);
    EXPECT_EQ(CountingSource<double>().sample_type(), 4);
  }

  TEST(TypedBuffers, OutputHistoryStartsAtZeroThenCarriesTheLastSample)
  {
    OutputHistoryFixture graph(1);
    graph.probe.process(3);  // outputs 1 2 3
    graph.probe.process(2);  // outputs 4 5
    graph.probe.process(2);
    // The probe records its history on entry to compute_block, so each entry shows what the
    // previous block left: nothing, then 3, then 5.
    EXPECT_EQ(graph.probe.output_histories, (std::vector<History>{{0}, {3}, {5}}));
  }

  TEST(TypedBuffers, ShrinkingThenGrowingBackReusesStorageAndCarriesFromTheShortBlock)
  {
    OutputHistoryFixture graph(2);
    graph.probe.process(64);  // 1 .. 64
    const double* storage = graph.probe.get_output_array(0);
    graph.probe.process(32);  // 65 .. 96
    graph.probe.process(64);
    // The block of 32 fits the existing storage, so neither shrinking nor growing back to 64 may
    // move the array.
    EXPECT_EQ(graph.probe.get_output_array(0), storage);
    EXPECT_EQ(graph.probe.get_output_capacity(0), 64);
    // The carry has to start from the end of the last block, not from the end of the storage.
    // After the block of 32, the storage still ends in the stale 63 and 64, while the right
    // history is 95 and 96.
    EXPECT_EQ(graph.probe.output_histories, (std::vector<History>{{0, 0}, {63, 64}, {95, 96}}));
  }

  TEST(TypedBuffers, GrowingAllocatesAndCopiesTheHistory)
  {
    OutputHistoryFixture graph(2);
    graph.probe.process(32);
    EXPECT_EQ(graph.probe.get_output_capacity(0), 32);
    graph.probe.process(64);
    EXPECT_EQ(graph.probe.get_output_capacity(0), 64);
    // The new array must receive the last two samples of the old one before that is given up;
    // otherwise the history would read as zeros.
    EXPECT_EQ(graph.probe.output_histories.back(), (History{31, 32}));
  }

  TEST(TypedBuffers, HistoryLongerThanThePreviousBlockReachesIntoOlderSamples)
  {
    OutputHistoryFixture graph(3);
    graph.probe.process(4);  // 1 2 3 4
    graph.probe.process(1);  // 5
    graph.probe.process(2);
    // After the block of one sample, the three latest values are 3 and 4 from the old history and
    // 5 from the block. They move down by one position within overlapping ranges, so the copy must
    // not overwrite values it has yet to read.
    EXPECT_EQ(graph.probe.output_histories, (std::vector<History>{{0, 0, 0}, {2, 3, 4}, {3, 4, 5}}));
  }

  TEST(TypedBuffers, EveryRateChangeRestartsTheHistory)
  {
    OutputHistoryFixture graph(1);
    graph.probe.process(4);
    graph.probe.set_output_sampling_rate(44100);  // unchanged value
    // The storage goes at the call itself, not at the next block, even though the rate is the
    // same.
    EXPECT_EQ(graph.probe.get_output_capacity(0), 0);
    graph.probe.process(4);
    graph.probe.process(4);
    graph.probe.set_input_sampling_rate(44100);
    graph.probe.process(4);
    // The 8 shows that history is carried when no rate is set in between. The source keeps
    // counting through the changes, so the last 0 stands where 12 would have been carried.
    EXPECT_EQ(graph.probe.output_histories, (std::vector<History>{{0}, {0}, {8}, {0}}));
  }

  TEST(TypedBuffers, InputHistoryKeepsAnOwnCopyWhenUpstreamKeepsLess)
  {
    CountingSource<double> source(1, 0);
    ProbeFilter probe(1, 1, 1, 0);
    probe.set_input_port(0, &source, 0);
    set_rates(44100, source, probe);
    probe.process(3);
    probe.process(3);
    EXPECT_TRUE(probe.has_input_storage(0));
    // The source keeps no history, so there is no room for position -1 in front of its array. The
    // probe therefore copies the block into storage of its own.
    EXPECT_NE(probe.get_input_array(0), source.get_output_array(0));
    EXPECT_EQ(probe.input_histories, (std::vector<History>{{0}, {3}}));
    EXPECT_EQ(probe.input_blocks.back(), (History{4, 5, 6}));
  }

  TEST(TypedBuffers, InputHistoryCarriesAcrossShrinkingAndGrowingBlocks)
  {
    CountingSource<double> source(1, 0);
    ProbeFilter probe(1, 1, 2, 0);
    probe.set_input_port(0, &source, 0);
    set_rates(44100, source, probe);
    probe.process(8);  // 1 .. 8
    probe.process(4);  // 9 .. 12, in place
    EXPECT_EQ(probe.get_input_capacity(0), 8);
    probe.process(16);  // 13 .. 28, grown
    EXPECT_EQ(probe.get_input_capacity(0), 16);
    probe.process(1);
    // Each pair is the end of the previous block, whether the next one was written in place or
    // into a larger array: 11 and 12 survive the growth to 16, and 27 and 28 the drop to one
    // sample.
    EXPECT_EQ(probe.input_histories, (std::vector<History>{{0, 0}, {7, 8}, {11, 12}, {27, 28}}));
  }

  TEST(TypedBuffers, ReconnectingRestartsTheOwnInputHistory)
  {
    CountingSource<double> source(1, 0);
    ProbeFilter probe(1, 1, 1, 0);
    probe.set_input_port(0, &source, 0);
    set_rates(44100, source, probe);
    probe.process(2);
    // Connecting the same port of the same source again still counts as a new connection, so the 2
    // from the first block is not carried.
    probe.set_input_port(0, &source, 0);
    EXPECT_EQ(probe.get_input_capacity(0), 0);
    probe.process(2);
    EXPECT_EQ(probe.input_histories, (std::vector<History>{{0}, {0}}));
  }

  TEST(TypedBuffers, ConnectionKeptDespiteARateMismatchStartsAFreshHistory)
  {
    CountingSource<double> source(1, 0);
    CountingSource<double> other(1, 0);
    ProbeFilter probe(1, 1, 1, 0);
    probe.set_input_port(0, &source, 0);
    set_rates(44100, source, probe);
    // Makes this source disagree with the probe's 44100, which is what the connection below throws
    // on.
    other.set_input_sampling_rate(48000);
    probe.process(2);
    EXPECT_THROW(probe.set_input_port(0, &other, 0), std::runtime_error);
    // The call throws but the new connection stands, so samples copied from the first source must
    // not serve as history for the other.
    EXPECT_EQ(probe.get_input_capacity(0), 0);
  }

  TEST(TypedBuffers, EnoughUpstreamHistorySharesTheArrayItself)
  {
    CountingSource<double> source(1, 1);
    ProbeFilter probe(1, 1, 0, 0);
    probe.set_input_port(0, &source, 0);
    set_rates(44100, source, probe);
    probe.process(5);
    EXPECT_EQ(probe.get_input_array(0), source.get_output_array(0));
    // No history is needed and the types match, so the probe reads the source's array and holds no
    // copy.
    EXPECT_FALSE(probe.has_input_storage(0));

    // With the histories equal the array is shared as well, history included.
    CountingSource<double> second_source(1, 1);
    ProbeFilter second_probe(1, 1, 1, 0);
    second_probe.set_input_port(0, &second_source, 0);
    set_rates(44100, second_source, second_probe);
    second_probe.process(2);
    second_probe.process(2);
    EXPECT_EQ(second_probe.get_input_array(0), second_source.get_output_array(0));
    // The probe reads position -1 straight from the source's array, so the 2 is the source's own
    // carried output.
    EXPECT_EQ(second_probe.input_histories, (std::vector<History>{{0}, {2}}));
  }

  TEST(TypedBuffers, Int16ConversionScalesByTwoToTheMinus15)
  {
    ConstantSource<std::int16_t> source({-32768, 16384, 1, 32767});
    ProbeFilter probe(1, 1);
    probe.set_input_port(0, &source, 0);
    set_rates(44100, source, probe);
    probe.process(4);
    EXPECT_TRUE(probe.has_input_storage(0));
    // The divisor is 32768: the lowest value gives exactly -1, 16384 gives 0.5, and 32767 stays
    // just below 1. Scaling by a power of two is exact here, so the values can be compared for
    // equality.
    EXPECT_EQ(probe.input_blocks.back(), (History{-1.0, 0.5, 0.000030517578125, 32767 * 0.000030517578125}));
  }

  TEST(TypedBuffers, WiderIntegerConversions)
  {
    // Each type is scaled by its own range, 2^31 or 2^63, so the minimum becomes -1 and 2^30 or
    // 2^62 becomes 0.5.
    ConstantSource<std::int32_t> source32({std::numeric_limits<std::int32_t>::min(), 1 << 30});
    ConstantSource<std::int64_t> source64({std::numeric_limits<std::int64_t>::min(), std::int64_t(1) << 62});
    ProbeFilter probe32(1, 1);
    ProbeFilter probe64(1, 1);
    probe32.set_input_port(0, &source32, 0);
    probe64.set_input_port(0, &source64, 0);
    set_rates(44100, source32, source64, probe32, probe64);
    probe32.process(2);
    probe64.process(2);
    EXPECT_EQ(probe32.input_blocks.back(), (History{-1.0, 0.5}));
    EXPECT_EQ(probe64.input_blocks.back(), (History{-1.0, 0.5}));
  }

  TEST(TypedBuffers, FloatConversionWidensExactly)
  {
    ConstantSource<float> source({0.1f});
    ProbeFilter probe(1, 1);
    probe.set_input_port(0, &source, 0);
    set_rates(44100, source, probe);
    probe.process(1);
    EXPECT_EQ(probe.input_blocks.back()[0], static_cast<double>(0.1f));
    // 0.1f and 0.1 are different numbers once widened, so this shows that the rounding of the
    // float is kept.
    EXPECT_NE(probe.input_blocks.back()[0], 0.1);
  }

  TEST(TypedBuffers, ConvertedInputHistoryCarriesConvertedSamples)
  {
    CountingSource<std::int16_t> source(1, 0);
    ProbeFilter probe(1, 1, 1, 0);
    probe.set_input_port(0, &source, 0);
    set_rates(44100, source, probe);
    probe.process(2);  // 1 2
    probe.process(1);
    // The carried 2 is already scaled. Carrying the raw sample, or scaling it a second time, would
    // give another value.
    EXPECT_EQ(probe.input_histories.back(), (History{2 * 0.000030517578125}));
  }

  TEST(TypedBuffers, UnaddressableBlockIsAnAllocationFailureThatKeepsTheStorage)
  {
    CountingSource<double> source(1, 1);
    set_rates(1, source);
    source.process(4);
    const double* storage = source.get_output_array(0);
    // The byte count of this many doubles exceeds what can be addressed, so the size has to be
    // caught before it wraps to a small allocation. The failure must also come before the old
    // array is released, as the checks below require.
    EXPECT_THROW(source.process(std::numeric_limits<std::int64_t>::max()), std::bad_alloc);
    EXPECT_EQ(source.get_output_array(0), storage);
    EXPECT_EQ(source.get_output_capacity(0), 4);
    // The failed block does not count as computed, so the source still reports itself pending.
    EXPECT_TRUE(source.is_pending());
  }
}

// Buffer endpoints and the graph sink.
#include <gtest/gtest.h>

#include <numeric>
#include <stdexcept>
#include <vector>

#include "filters/core/InPointerFilter.h"
#include "filters/core/OutPointerFilter.h"
#include "filters/core/PipelineGlobalSinkFilter.h"
#include "tests/filters/TestFilters.h"

using Quor::InPointerFilter;
using Quor::OutPointerFilter;
using Quor::PipelineGlobalSinkFilter;
using QuorTest::ComputeLog;
using QuorTest::CountingSource;
using QuorTest::ProbeFilter;
using QuorTest::set_rates;

namespace
{
  using Samples = std::vector<double>;

  // Consecutive numbers from first on, so a wrong sample in a result tells which position it came
  // from.
  Samples ramp(std::size_t count, double first = 0)
  {
    Samples samples(count);
    std::iota(samples.begin(), samples.end(), first);
    return samples;
  }

  // Copies the block, because the next process call reuses the array. size must not exceed the
  // block last processed.
  Samples output_of(const Quor::TypedBaseFilter<double>& filter, std::int32_t port, std::int64_t size)
  {
    return Samples(filter.get_output_array(port), filter.get_output_array(port) + size);
  }

  TEST(InPointer, ReadsOnThenPadsWithZerosWhenExhausted)
  {
    const Samples buffer = ramp(100);
    InPointerFilter<double> reader(buffer.data(), 1, 100, false);
    set_rates(44100, reader);
    reader.process(64);
    EXPECT_EQ(output_of(reader, 0, 64), ramp(64));
    reader.process(64);
    // The second block finds only samples 64 to 99, 36 of them; the other 28 are zeros.
    Samples expected = ramp(36, 64);
    expected.resize(64, 0.0);
    EXPECT_EQ(output_of(reader, 0, 64), expected);
    // The position counts the samples asked for, not those found, so it runs past the buffer's
    // 100.
    EXPECT_EQ(reader.get_position(), 128);
    reader.process(8);
    EXPECT_EQ(output_of(reader, 0, 8), Samples(8, 0.0));
  }

  TEST(InPointer, ChannelRowsAndInterleavedFrames)
  {
    const Samples rows = {10, 11, 12, 20, 21, 22};
    // The two counts are rows and columns of the memory: 2 channels of 3 samples here, but 3
    // frames of 2 channels in the interleaved reader below.
    InPointerFilter<double> planar(rows.data(), 2, 3, false);
    const Samples frames = {10, 20, 11, 21, 12, 22};
    InPointerFilter<double> interleaved(frames.data(), 3, 2, true);
    set_rates(44100, planar, interleaved);
    EXPECT_EQ(planar.get_output_port_count(), 2);
    EXPECT_EQ(interleaved.get_output_port_count(), 2);
    EXPECT_EQ(interleaved.get_buffer_size(), 3);
    // One sample more than the buffers hold, so the zero after the end is checked for both
    // layouts.
    planar.process(4);
    interleaved.process(4);
    for(const InPointerFilter<double>* reader : {&planar, &interleaved})
    {
      EXPECT_EQ(output_of(*reader, 0, 4), (Samples{10, 11, 12, 0}));
      EXPECT_EQ(output_of(*reader, 1, 4), (Samples{20, 21, 22, 0}));
    }
  }

  TEST(InPointer, SetPointerRewindsAndNullReadsAsEmpty)
  {
    const Samples buffer = ramp(4, 1);
    InPointerFilter<double> reader(nullptr, 1, 0, false);
    set_rates(44100, reader);
    reader.process(2);
    EXPECT_EQ(output_of(reader, 0, 2), (Samples{0, 0}));
    reader.set_pointer(buffer.data(), 4);
    reader.process(2);
    // Binding the same buffer again still rewinds, so the next block starts at 1 and not at 3.
    reader.set_pointer(buffer.data(), 4);
    EXPECT_EQ(reader.get_position(), 0);
    reader.process(2);
    EXPECT_EQ(output_of(reader, 0, 2), (Samples{1, 2}));
    // A null pointer counts as an empty buffer whatever size comes with it, so no read through it
    // is attempted.
    reader.set_pointer(nullptr, 4);
    EXPECT_EQ(reader.get_buffer_size(), 0);
    reader.process(2);
    EXPECT_EQ(output_of(reader, 0, 2), (Samples{0, 0}));
  }

  TEST(Endpoints, NegativeChannelCountIsRefused)
  {
    EXPECT_THROW(InPointerFilter<double>(nullptr, -1, 0, false), std::invalid_argument);
    // Interleaved, so the channel count is the second number, -2; for the reader above it is the
    // first.
    EXPECT_THROW(OutPointerFilter<double>(nullptr, 4, -2, true), std::invalid_argument);
    // A negative length is not refused like a negative channel count but treated as 0.
    InPointerFilter<double> negative_size(nullptr, 1, -5, false);
    EXPECT_EQ(negative_size.get_buffer_size(), 0);
  }

  /// A counting source feeding a writer of `channels` channels.
  struct WriterFixture
  {
    // Channels are the columns when interleaved and the rows otherwise, and the source needs one
    // output port for each of them.
    WriterFixture(std::int32_t rows, std::int64_t columns, bool interleaved)
      : source(interleaved ? static_cast<std::int32_t>(columns) : rows)
      , writer(nullptr, rows, columns, interleaved)
    {
      for(std::int32_t c = 0; c < writer.get_channel_count(); ++c)
      {
        writer.set_input_port(c, &source, c);
      }
      set_rates(44100, source, writer);
    }
    // Declared before writer, so it is built first and outlives the writer connected to it.
    CountingSource<double> source;
    OutPointerFilter<double> writer;
  };

  TEST(OutPointer, WritesOnlyInsideTheBoundBuffer)
  {
    WriterFixture graph(1, 0, false);
    // Two samples longer than the 48 bound below; the -7 at the end shows whether anything was
    // written past the bound size.
    Samples buffer(50, -7.0);
    graph.writer.set_pointer(buffer.data(), 48);
    graph.writer.process(64);
    Samples expected = ramp(48, 1);
    expected.push_back(-7.0);
    expected.push_back(-7.0);
    EXPECT_EQ(buffer, expected);
    EXPECT_EQ(graph.writer.get_position(), 64);
    // The position is already past the end, so this block must leave the whole buffer as it was.
    graph.writer.process(4);
    EXPECT_EQ(buffer, expected);
  }

  TEST(OutPointer, ChannelRowsAndInterleavedFrames)
  {
    WriterFixture planar(2, 3, false);
    Samples rows(6, 0.0);
    planar.writer.set_pointer(rows.data(), 3);
    planar.writer.process(2);
    // Only one of these two samples still fits. A second one in channel 0 would land in the row of
    // channel 1, which starts at index 3.
    planar.writer.process(2);
    EXPECT_EQ(rows, (Samples{1, 2, 3, 1, 2, 3}));

    WriterFixture interleaved(3, 2, true);
    Samples frames(6, 0.0);
    interleaved.writer.set_pointer(frames.data(), 3);
    interleaved.writer.process(2);
    // Again one frame of two fits. Frame k starts at index 2k, so both channels of a frame lie
    // side by side.
    interleaved.writer.process(2);
    EXPECT_EQ(frames, (Samples{1, 1, 2, 2, 3, 3}));
  }

  TEST(Sink, DrivesTerminalFiltersOncePerCycleInRegistrationOrder)
  {
    ComputeLog log;
    CountingSource<double> source(1, 0, &log, "source");
    ProbeFilter first(1, 1, 0, 0, &log, "first");
    ProbeFilter second(1, 1, 0, 0, &log, "second");
    first.set_input_port(0, &source, 0);
    second.set_input_port(0, &source, 0);
    PipelineGlobalSinkFilter sink;
    sink.add_filter(&second);
    sink.add_filter(&first);
    // Adding a filter again neither registers it twice nor changes its place.
    sink.add_filter(&second);
    EXPECT_EQ(sink.get_terminal_filters().size(), 2u);
    EXPECT_EQ(sink.sample_type(), 0);
    set_rates(44100, source, first, second, sink);
    sink.process(4);
    sink.process(4);
    // The order is that of add_filter, not of construction, and source runs once per cycle
    // although two filters read it.
    EXPECT_EQ(log, (ComputeLog{"source", "second", "first", "source", "second", "first"}));
    EXPECT_EQ(first.input_blocks.back(), (Samples{5, 6, 7, 8}));
  }

  // Later cycles replay the order of the first instead of walking the graph; they must
  // not be told apart from walking it, also after the graph changes.
  TEST(Sink, RepeatedCyclesFollowEveryChangeOfTheGraph)
  {
    ComputeLog log;
    CountingSource<double> source(1, 0, &log, "source");
    CountingSource<double> other(1, 0, &log, "other");
    other.next = 100;
    ProbeFilter left(1, 1, 0, 0, &log, "left");
    ProbeFilter right(1, 1, 0, 0, &log, "right");
    ProbeFilter join(2, 1, 0, 1, &log, "join");
    left.set_input_port(0, &source, 0);
    right.set_input_port(0, &source, 0);
    // Port 0 is connected to right, so right is computed before left even though left was built
    // first.
    join.set_input_port(0, &right, 0);
    join.set_input_port(1, &left, 0);
    PipelineGlobalSinkFilter sink;
    sink.add_filter(&join);
    set_rates(44100, source, other, left, right, join, sink);
    for(int cycle = 0; cycle < 3; ++cycle)
    {
      sink.process(2);
    }
    // source runs ahead of right, its first reader, and left then reuses the same block.
    EXPECT_EQ(log, (ComputeLog{"source", "right", "left", "join", "source", "right", "left", "join", "source", "right", "left", "join"}));
    EXPECT_EQ(join.input_blocks.back(), (Samples{5, 6}));
    EXPECT_EQ(join.output_histories.back(), (Samples{8}));  // 4 + 4, the last sum of the cycle before
    EXPECT_FALSE(source.is_pending());
    EXPECT_EQ(join.get_last_block_size(), 2);

    // A new connection, a new block size and a new terminal filter take effect at once.
    log.clear();
    right.set_input_port(0, &other, 0);
    sink.process(3);
    sink.process(1);
    EXPECT_EQ(log, (ComputeLog{"other", "right", "source", "left", "join", "other", "right", "source", "left", "join"}));
    // other counts from 100, so the block of 3 took 100 to 102 and the block of 1 gets 103.
    EXPECT_EQ(right.input_blocks.back(), (Samples{103}));
    ProbeFilter tail(1, 1, 0, 0, &log, "tail");
    set_rates(44100, tail);
    // left is already computed for join in the same cycle, so tail adds only its own entry to the
    // log.
    tail.set_input_port(0, &left, 0);
    sink.add_filter(&tail);
    log.clear();
    sink.process(1);
    sink.process(1);
    EXPECT_EQ(log, (ComputeLog{"other", "right", "source", "left", "join", "tail", "other", "right", "source", "left", "join", "tail"}));

    // A filter left pending from outside: its upstream filters are not marked again,
    // so they are not computed, just as a walk of the graph leaves them.
    log.clear();
    left.mark_pending();
    source.process(1);  // computes source only; left stays pending
    // Drops the entry from computing source alone, so the log below shows the sink's cycle only.
    log.clear();
    EXPECT_TRUE(left.is_pending());
    sink.process(1);
    EXPECT_EQ(log, (ComputeLog{"other", "right", "left", "join", "tail"}));
  }

  TEST(Sink, AsksEachTerminalForItsOwnRate)
  {
    CountingSource<double> fast;
    fast.set_input_sampling_rate(88200);
    PipelineGlobalSinkFilter sink;
    sink.add_filter(&fast);
    set_rates(44100, sink);
    // Ten samples at the sink's 44100 Hz last as long as 20 at 88200 Hz, so that is what the
    // terminal is asked for.
    sink.process(10);
    EXPECT_EQ(fast.block_sizes, (std::vector<std::int64_t>{20}));
  }

  TEST(Sink, WithoutTerminalsDoesNothing)
  {
    PipelineGlobalSinkFilter sink;
    set_rates(44100, sink);
    EXPECT_NO_THROW(sink.process(64));
    // The cycle still counts as processed, with its block size recorded.
    EXPECT_EQ(sink.get_last_block_size(), 64);
  }

  TEST(Sink, WithoutInputRateAsksForNothing)
  {
    CountingSource<double> source;
    set_rates(44100, source);
    PipelineGlobalSinkFilter sink;
    sink.add_filter(&source);
    // Only the output rate is set, not both as set_rates would do. The sink then has no input rate
    // to work out a request from, so the source is not asked at all.
    sink.set_output_sampling_rate(44100);
    EXPECT_NO_THROW(sink.process(64));
    EXPECT_TRUE(source.block_sizes.empty());
  }

  TEST(Sink, OutputRateZeroThrowsAndNullIsRefused)
  {
    PipelineGlobalSinkFilter sink;
    // A new sink has no output rate yet, so rates must be set before the first process call.
    EXPECT_THROW(sink.process(4), std::runtime_error);
    EXPECT_THROW(sink.add_filter(nullptr), std::invalid_argument);
  }

  TEST(Sink, FailingTerminalStopsTheCycle)
  {
    ProbeFilter unconnected(1, 1);
    CountingSource<double> after;
    PipelineGlobalSinkFilter sink;
    // Registered first, so its error comes up before the sink gets to after. The exception reaches
    // the caller, and later terminals get no block in that cycle.
    sink.add_filter(&unconnected);
    sink.add_filter(&after);
    set_rates(44100, unconnected, after, sink);
    EXPECT_THROW(sink.process(4), std::runtime_error);
    EXPECT_TRUE(after.block_sizes.empty());
  }

  TEST(Endpoints, BlockTravelsFromCallerBufferThroughAGraphIntoCallerBuffer)
  {
    const Samples input = ramp(16, 1);
    Samples output(16, 0.0);
    // Reader and writer start without buffers; the loop below binds them before each cycle.
    InPointerFilter<double> reader(nullptr, 1, 0, false);
    ProbeFilter middle(1, 1, 1, 1);
    OutPointerFilter<double> writer(nullptr, 1, 0, false);
    PipelineGlobalSinkFilter sink;
    middle.set_input_port(0, &reader, 0);
    writer.set_input_port(0, &middle, 0);
    sink.add_filter(&writer);
    set_rates(44100, reader, middle, writer, sink);
    for(std::size_t start = 0; start < 16; start += 8)
    {
      // Binding rewinds the endpoints to 0, so the offset into the caller's arrays has to go into
      // the pointer itself.
      reader.set_pointer(input.data() + start, 8);
      writer.set_pointer(output.data() + start, 8);
      sink.process(8);
    }
    EXPECT_EQ(output, input);
    // At the second block the one sample of history is 8, the last input of the first block:
    // rebinding the buffers does not disturb what filters inside the graph remember.
    EXPECT_EQ(middle.input_histories.back(), (Samples{8}));
  }
}

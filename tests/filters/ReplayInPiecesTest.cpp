#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "filters/core/InPointerFilter.h"
#include "filters/core/OutPointerFilter.h"
#include "filters/core/PipelineGlobalSinkFilter.h"
#include "filters/core/SumFilter.h"
#include "filters/core/VolumeFilter.h"
#include "filters/dynamic/AttackReleaseFilter.h"
#include "filters/dynamic/PowerFilter.h"

namespace
{
  using Samples = std::vector<double>;

  /// An envelope that counts the pieces it is computed in.
  class CountedEnvelope : public Quor::AttackReleaseFilter<double>
  {
  public:
    CountedEnvelope()
      : AttackReleaseFilter<double>(1)
    {
    }
    int pieces = 0;

  protected:
    void compute_piece(std::int64_t begin, std::int64_t end) override
    {
      ++pieces;
      AttackReleaseFilter<double>::compute_piece(begin, end);
    }
  };

  /// input -> power -> negation -> first envelope (reads the negation) -> sum <- second
  /// envelope <- power: the negation sits between the two recursions in the pull order,
  /// and the first envelope reads it, so it must be computed before that envelope.
  struct Graph
  {
    Quor::InPointerFilter<double> input{nullptr, 1, 0, false};
    Quor::PowerFilter<double> power{1};
    Quor::VolumeFilter<double> negation{1};
    CountedEnvelope first;
    CountedEnvelope second;
    Quor::SumFilter<double> sum;
    Quor::OutPointerFilter<double> output{nullptr, 1, 0, false};

    Graph()
    {
      Quor::BaseFilter* const filters[] = {&input, &power, &negation, &first, &second, &sum, &output};
      for(Quor::BaseFilter* filter : filters)
      {
        filter->set_input_sampling_rate(48000);
      }
      power.set_memory(0.99);
      negation.set_volume(-1.0);
      first.set_attack(0.9);
      first.set_release(0.999);
      second.set_attack(0.5);
      second.set_release(0.99);
      power.set_input_port(0, &input, 0);
      negation.set_input_port(0, &power, 0);
      first.set_input_port(0, &negation, 0);
      second.set_input_port(0, &power, 0);
      sum.set_input_port(0, &first, 0);
      sum.set_input_port(1, &second, 0);
      output.set_input_port(0, &sum, 0);
    }

    void bind(const Samples& in, Samples& out)
    {
      input.set_pointer(in.data(), static_cast<std::int64_t>(in.size()));
      output.set_pointer(out.data(), static_cast<std::int64_t>(out.size()));
    }
  };

  struct Noise
  {
    std::uint64_t state = 12345;
    Samples block(std::int64_t size)
    {
      Samples in(static_cast<std::size_t>(size));
      for(double& x : in)
      {
        state = state * 6364136223846793005u + 1442695040888963407u;
        x = static_cast<double>(state >> 11) / 9007199254740992.0 - 0.5;
      }
      return in;
    }
  };

  /// The same graph twice: one replayed by a sink, one walked from its end, fed the
  /// same noise block by block.
  struct ReplayAndWalk
  {
    Graph replayed;
    Graph walked;
    Quor::PipelineGlobalSinkFilter sink;
    Noise noise;

    ReplayAndWalk()
    {
      sink.set_input_sampling_rate(48000);
      sink.add_filter(&replayed.output);
    }

    /// One block through both: what the replay gave equals what the walk gave.
    bool cycle(std::int64_t size)
    {
      const Samples in = noise.block(size);
      Samples from_replay(in.size()), from_walk(in.size());
      replayed.bind(in, from_replay);
      walked.bind(in, from_walk);
      sink.process(size);
      walked.output.process(size);
      return from_replay == from_walk;
    }
  };

  // The sink replays its graph with both envelopes (and the power estimate) computed in
  // interleaved pieces; a walk of the same graph computes every filter whole. They must
  // agree bit for bit over block sizes below, at and above a piece, around a growth of
  // the storage and after the histories restart.
  TEST(ReplayInPieces, MatchesAWalkOfTheGraphBitForBit)
  {
    ReplayAndWalk graphs;
    const std::int64_t sizes[] = {40, 40, 16, 7, 100, 100, 33, 1, 17, 64};
    for(int round = 0; round < 2; ++round)
    {
      for(const std::int64_t size : sizes)
      {
        ASSERT_TRUE(graphs.cycle(size)) << "block of " << size << ", round " << round;
      }
      graphs.replayed.power.reconfigure();
      graphs.walked.power.reconfigure();
    }
    // The replayed envelopes ran in pieces; the walked ones whole, once per block.
    EXPECT_GT(graphs.replayed.first.pieces, 0);
    EXPECT_GT(graphs.replayed.second.pieces, 0);
    EXPECT_EQ(graphs.walked.first.pieces, 0);
  }

  // Between two cycles of the sink a filter of its graph is pulled on its own with a
  // longer block, which moves its output array: the replay must not read the old one.
  TEST(ReplayInPieces, FollowsAnArrayMovedByAPullOutsideTheSink)
  {
    ReplayAndWalk graphs;
    EXPECT_TRUE(graphs.cycle(40));
    EXPECT_TRUE(graphs.cycle(40));
    const Samples longer = graphs.noise.block(400);
    for(Graph* graph : {&graphs.replayed, &graphs.walked})
    {
      graph->input.set_pointer(longer.data(), 400);
      graph->power.process(400);
    }
    EXPECT_TRUE(graphs.cycle(40));
    EXPECT_TRUE(graphs.cycle(40));
  }
}

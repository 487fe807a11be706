/*
 * Hands out pointers into a signal held in memory, so a benchmark gets fresh input without
 * copying; they stay valid while the source lives.
 */
#ifndef BRINDLE_BENCH_FILTERS_BLOCKSOURCE_H
#define BRINDLE_BENCH_FILTERS_BLOCKSOURCE_H

#include <cstdint>
#include <vector>

#include "bench/filters/TestSignal.h"

namespace BrindleBench
{
  /// Walks through two seconds of the test signal block by block, wrapping around.
  class BlockSource
  {
  public:
    explicit BlockSource(std::int64_t block_size)
      : signal(percussive_signal(2 * 44100))
      , block_size(block_size)
    {
    }

    const double* next()
    {
      // A tail shorter than a block is skipped: at 4096, 21 blocks use 86016 of 88200 samples.
      if(start + block_size > static_cast<std::int64_t>(signal.size()))
      {
        start = 0;
      }
      const double* block = signal.data() + start;
      start += block_size;
      return block;
    }

  private:
    std::vector<double> signal;
    std::int64_t block_size;
    std::int64_t start = 0;
  };
}

#endif

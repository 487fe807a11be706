// Processing allocates nothing once the largest block has been seen. This executable
// replaces the global allocation functions to count what the processing thread asks for.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <vector>

#include "bench/filters/HandWiredEffectGraph.h"
#include "bench/filters/TestSignal.h"

namespace
{
  // Only the thread that processes counts; a rebuild task or the test framework on
  // other threads does not.
  thread_local bool counting = false;
  thread_local long allocations = 0;

  // Returns null when malloc fails. The throwing operators turn that into std::bad_alloc and the
  // nothrow ones hand it on, so the null must not be hidden here.
  void* counted_allocation(std::size_t size)
  {
    if(counting)
    {
      ++allocations;
    }
    // malloc(0) may return null, which the callers would take for a failure, while operator new
    // must give a real pointer even for zero bytes.
    return std::malloc(size == 0 ? 1 : size);
  }

  void* counted_aligned_allocation(std::size_t size, std::align_val_t alignment)
  {
    if(counting)
    {
      ++allocations;
    }
    const auto align = static_cast<std::size_t>(alignment);
    // The size is rounded up to a multiple of the alignment, as aligned_alloc expects: 100 bytes
    // at alignment 64 become (100 + 63) / 64 * 64 = 128.
    return std::aligned_alloc(align, (size + align - 1) / align * align);
  }
}

// These replacements take their memory from malloc and give it back with free, which
// GCC cannot see through once a new and a delete are inlined side by side.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size)
{
  if(void* p = counted_allocation(size))
  {
    return p;
  }
  throw std::bad_alloc();
}
// Goes through the scalar form, which does the counting, so an array allocation is counted once
// and throws in the same way.
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return counted_allocation(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return counted_allocation(size); }
void* operator new(std::size_t size, std::align_val_t alignment)
{
  if(void* p = counted_aligned_allocation(size, alignment))
  {
    return p;
  }
  throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t alignment) { return operator new(size, alignment); }
// Memory from both malloc and aligned_alloc is released with free, so every delete form ends there
// and can ignore size and alignment. The new and delete forms must stay replaced as a set, or a
// pointer could reach the wrong deallocator. Releases are not counted.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace
{
  constexpr std::int64_t largest_block = 4096;

  /// Counts the allocations of `blocks` blocks of cycling sizes up to the largest.
  long allocations_over(BrindleBench::HandWiredEffectGraph& graph, int blocks)
  {
    // Built during the first call, before counting starts, so its own allocation stays out of the
    // result. The length of four blocks covers the furthest read: start stays below three blocks
    // and size is at most one.
    static const std::vector<double> input = BrindleBench::percussive_signal(largest_block * 4);
    std::vector<double> transient(largest_block);
    std::vector<double> sustain(largest_block);
    // The sizes shrink and grow back, and include one sample and an empty block. The index below
    // is taken modulo 8, so the two must change together.
    const std::int64_t sizes[] = {64, 512, largest_block, 1, 1000, 333, largest_block, 0};
    allocations = 0;
    counting = true;
    for(int block = 0; block < blocks; ++block)
    {
      const std::int64_t size = sizes[block % 8];
      // The stride moves each block to another part of the signal and wraps before the last
      // block's length: block 13 starts at 12701 % 12288 = 413.
      const std::int64_t start = (block * 977) % (largest_block * 3);
      graph.process(input.data() + start, transient.data(), sustain.data(), size);
    }
    counting = false;
    return allocations;
  }

  /// The hand-wired graph with buffers for one block of the largest size.
  class SteadyStateAllocation : public ::testing::Test
  {
  protected:
    /// One block of the largest size: every array grows to it.
    void process_largest_block()
    {
      graph.process(input.data(), transient.data(), sustain.data(), largest_block);
    }

    BrindleBench::HandWiredEffectGraph graph;
    std::vector<double> input = std::vector<double>(largest_block, 0.5);
    std::vector<double> transient = std::vector<double>(largest_block);
    std::vector<double> sustain = std::vector<double>(largest_block);
  };

  TEST_F(SteadyStateAllocation, FirstLargestBlockAllocatesTheArrays)
  {
    // This test also proves that the counter works. If the replaced operators were not in use, the
    // tests expecting zero would pass without checking anything.
    allocations = 0;
    counting = true;
    process_largest_block();
    counting = false;
    EXPECT_GT(allocations, 0);
  }

  TEST_F(SteadyStateAllocation, ThousandBlocksAfterTheLargestAllocateNothing)
  {
    // Needed before counting, since the arrays grow on the first block of this size.
    process_largest_block();
    EXPECT_EQ(allocations_over(graph, 1000), 0);
  }

  TEST_F(SteadyStateAllocation, DirectEvaluationDuringARebuildAllocatesNothing)
  {
    process_largest_block();
    // Called before counting starts, so whatever launching the rebuild allocates on this thread is
    // not counted. The blocks that follow may overlap the rebuild or outlast it.
    graph.gain_curve.set_ratio(3);
    EXPECT_EQ(allocations_over(graph, 1000), 0);
    // Ends the rebuild while the fixture's graph is still alive.
    graph.gain_curve.wait_for_rebuild();
  }

  TEST_F(SteadyStateAllocation, ThresholdChangesBetweenBlocksAllocateNothing)
  {
    process_largest_block();
    // Here the setters themselves run inside the counted section, and no block is processed in it.
    counting = true;
    allocations = 0;
    graph.gain_curve.set_threshold(0.01);
    graph.power_estimator.set_memory(0.5);
    graph.slow_envelope.set_attack(0.9);
    counting = false;
    EXPECT_EQ(allocations, 0);
  }
}

// The three processing entries: the two outputs add up to the input; the
// accumulating entry adds onto what the outputs held.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <limits>
#include <memory>
#include <vector>

#include "tests/hosts/vst2/Vst2TestHost.h"

namespace vst2test {
namespace {

// A signal with onsets and decays, so that both outputs carry something.
template <typename Sample>
std::vector<Sample> Bursts(int frames) {
  // The frequency of 0.05 radians per frame gives a period of about 126 frames, so each loud
  // stretch of 300 frames holds more than two cycles.
  std::vector<Sample> signal(static_cast<size_t>(frames));
  for (int i = 0; i < frames; ++i) {
    // Full level for the first 300 of every 2000 frames, then a twentieth of it. 8000 frames
    // therefore contain four onsets, at 0, 2000, 4000 and 6000.
    const double envelope = (i % 2000) < 300 ? 1.0 : 0.05;
    signal[static_cast<size_t>(i)] = static_cast<Sample>(envelope * std::sin(0.05 * i));
  }
  return signal;
}

// Opening an instance starts a background task that builds its gain table;
// until it is done the gain curve is evaluated directly, which differs from
// the table in the last digits. Comparisons between two instances wait for
// both tables (about 20 ms each).
void SettleGainTables() { std::this_thread::sleep_for(std::chrono::milliseconds(300)); }

// Gives each test a freshly started instance with a declared block size of 512. Tests that compare
// two instances create the second with Make and feed both the same signal in the same block sizes,
// since only then can the outputs be compared sample by sample.
class Vst2Process : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here leaves SetUp before Make asks the module for its entry, and the test
    // body is then not run.
    ASSERT_TRUE(BrindleModule().Loaded()) << BrindleModule().Error();
    plugin = Make(512);
  }

  // block_size is only what the instance is told at the start. Run takes the size of the calls
  // separately, so a test can send blocks longer than the declared ones.
  static std::unique_ptr<Vst2Instance> Make(int block_size) {
    auto instance = std::make_unique<Vst2Instance>(BrindleModule().Entry());
    instance->Start(44100.0f, block_size);
    return instance;
  }

  // Feeds the whole input through one processing entry, block by block. Sample is deduced from the
  // vectors and has to fit the entry, float or double. Both outputs must already be at least as
  // long as the input, because only pointers into them are handed on.
  template <typename Sample, typename Entry>
  static void Run(Vst2Instance& instance, Entry entry, const std::vector<Sample>& input,
                  std::vector<Sample>& out0, std::vector<Sample>& out1, int block) {
    const int frames = static_cast<int>(input.size());
    for (int start = 0; start < frames; start += block) {
      // The last block is shortened to what is left: 8000 frames in blocks of 512 make 15 full
      // calls and one of 320.
      const int n = std::min(block, frames - start);
      // The entry takes non-const channel pointers although the tests pass const vectors, so it
      // must not write through this one.
      Sample* ins[] = {const_cast<Sample*>(input.data()) + start};
      Sample* outs[] = {out0.data() + start, out1.data() + start};
      entry(instance.Record(), ins, outs, n);
    }
  }

  std::unique_ptr<Vst2Instance> plugin;
};

TEST_F(Vst2Process, ReplacingFloatOutputsAddUpToTheInput) {
  const std::vector<float> input = Bursts<float>(8000);
  // Outputs start as NaN so that a frame the entry skips fails the comparison below; zeros could
  // hide it wherever the input is near zero.
  std::vector<float> out0(input.size(), NAN), out1(input.size(), NAN);
  Run(*plugin, plugin->Record()->process_replacing, input, out0, out1, 512);
  double transient_energy = 0.0;
  for (size_t i = 0; i < input.size(); ++i) {
    ASSERT_NEAR(out0[i] + out1[i], input[i], 1e-6f) << i;
    transient_energy += static_cast<double>(out0[i]) * out0[i];
  }
  // The sum alone would also hold if output 0 stayed silent and output 1 copied the input, so the
  // split itself is checked as well.
  EXPECT_GT(transient_energy, 0.0) << "the onsets reach the transient output";
}

TEST_F(Vst2Process, ReplacingDoubleOutputsAddUpToTheInput) {
  const std::vector<double> input = Bursts<double>(8000);
  std::vector<double> out0(input.size(), NAN), out1(input.size(), NAN);
  Run(*plugin, plugin->Record()->process_double_replacing, input, out0, out1, 512);
  // The bound is far tighter than float allows: rounding a value near 1.0 to float can already
  // shift it by about 3e-8, so samples narrowed to float on the way would fail here.
  for (size_t i = 0; i < input.size(); ++i) ASSERT_NEAR(out0[i] + out1[i], input[i], 1e-12) << i;
}

TEST_F(Vst2Process, AccumulatingAddsOntoWhatTheOutputsHeld) {
  const std::vector<float> input = Bursts<float>(6000);
  auto reference = Make(512);
  // The plugin from SetUp is older than the reference, so one wait after both exist covers both
  // tables.
  SettleGainTables();
  std::vector<float> ref0(input.size()), ref1(input.size());
  Run(*reference, reference->Record()->process_replacing, input, ref0, ref1, 512);

  std::vector<float> out0(input.size()), out1(input.size());
  for (size_t i = 0; i < input.size(); ++i) {
    // The held values change from frame to frame, from 0.25 to 0.256, and differ between the
    // outputs, so the entry has to add to the matching frame of the matching output.
    out0[i] = 0.25f + 0.001f * static_cast<float>(i % 7);
    out1[i] = -0.5f;
  }
  // Copies taken before the call, since the entry changes out0 and out1 in place.
  const std::vector<float> held0 = out0, held1 = out1;
  Run(*plugin, plugin->Record()->process, input, out0, out1, 512);
  for (size_t i = 0; i < input.size(); ++i) {
    // The tolerance is wider than for the replacing entry because adding to the held value and
    // subtracting it again both round in float.
    ASSERT_NEAR((out0[i] - held0[i]) + (out1[i] - held1[i]), input[i], 1e-5f) << i;
    // The same split as the replacing entry, added on.
    ASSERT_NEAR(out0[i] - held0[i], ref0[i], 1e-5f) << i;
    ASSERT_NEAR(out1[i] - held1[i], ref1[i], 1e-5f) << i;
  }
}

TEST_F(Vst2Process, BlocksLongerThanDeclaredAreProcessedWhole) {
  auto small = Make(64);
  const std::vector<float> input = Bursts<float>(5000);
  std::vector<float> out0(input.size(), NAN), out1(input.size(), NAN);
  // A block equal to the input length makes this a single call of 5000 frames to an instance that
  // was told 64.
  Run(*small, small->Record()->process_replacing, input, out0, out1, 5000);
  for (size_t i = 0; i < input.size(); ++i) ASSERT_NEAR(out0[i] + out1[i], input[i], 1e-6f) << i;

  const std::vector<double> wide = Bursts<double>(5000);
  std::vector<double> wide0(wide.size(), NAN), wide1(wide.size(), NAN);
  // The same instance goes on with doubles, so the sum has to hold whatever state the float call
  // left behind.
  Run(*small, small->Record()->process_double_replacing, wide, wide0, wide1, 5000);
  for (size_t i = 0; i < wide.size(); ++i) ASSERT_NEAR(wide0[i] + wide1[i], wide[i], 1e-12) << i;
}

TEST_F(Vst2Process, BlocksBeyondTheLargestScratchAreProcessedWhole) {
  // A host that announces a huge block and sends it.
  auto huge = Make(1 << 20);
  const std::vector<float> input = Bursts<float>(70000);
  std::vector<float> out0(input.size(), NAN), out1(input.size(), NAN);
  // All 70000 frames go in one call, which stays below the announced 1048576.
  Run(*huge, huge->Record()->process_replacing, input, out0, out1, 70000);
  for (size_t i = 0; i < input.size(); ++i) ASSERT_NEAR(out0[i] + out1[i], input[i], 1e-6f) << i;
}

TEST_F(Vst2Process, SameArrayForInputAndOutputGivesTheSameResult) {
  auto reference = Make(512);
  SettleGainTables();
  const std::vector<float> input = Bursts<float>(3000);
  std::vector<float> ref0(input.size()), ref1(input.size());
  Run(*reference, reference->Record()->process_replacing, input, ref0, ref1, 512);

  // The input is copied because output 0 overwrites it, and the checks still need the original
  // samples.
  std::vector<float> shared = input, out1(input.size());
  for (size_t start = 0; start < shared.size(); start += 512) {
    const int n = static_cast<int>(std::min<size_t>(512, shared.size() - start));
    float* ins[] = {shared.data() + start};
    // Output 0 is the input array itself. An entry that finished output 0 before reading the input
    // for output 1 would compute output 1 from overwritten samples.
    float* outs[] = {shared.data() + start, out1.data() + start};
    plugin->Record()->process_replacing(plugin->Record(), ins, outs, n);
  }
  for (size_t i = 0; i < input.size(); ++i) {
    // Exact equality is possible only because both instances have their tables ready and get the
    // same samples in the same blocks of 512.
    ASSERT_EQ(shared[i], ref0[i]) << i;
    ASSERT_NEAR(shared[i] + out1[i], input[i], 1e-6f) << i;
  }
}

TEST_F(Vst2Process, EmptyAndNegativeFrameCountsTouchNothing) {
  float in[4] = {1, 1, 1, 1};
  float out0[4] = {7, 7, 7, 7};
  float out1[4] = {7, 7, 7, 7};
  float* ins[] = {in};
  float* outs[] = {out0, out1};
  // Besides zero, the smallest 32-bit value is tried: it has no positive counterpart, and
  // converted to an unsigned size it becomes huge.
  for (int32_t frames : {0, -1, std::numeric_limits<int32_t>::min()}) {
    plugin->Record()->process_replacing(plugin->Record(), ins, outs, frames);
    plugin->Record()->process(plugin->Record(), ins, outs, frames);
  }
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(out0[i], 7.0f);
    EXPECT_EQ(out1[i], 7.0f);
  }
}

TEST_F(Vst2Process, NullChannelArraysAreSafe) {
  std::vector<float> in(256, 0.5f), out0(256, NAN), out1(256, NAN);
  // The channel array exists and its one pointer is null; later calls pass null for the arrays
  // themselves.
  float* no_input[] = {nullptr};
  float* outs[] = {out0.data(), out1.data()};
  plugin->Record()->process_replacing(plugin->Record(), no_input, outs, 256);
  // A missing input reads as silence.
  for (size_t i = 0; i < 256; ++i) ASSERT_EQ(out0[i] + out1[i], 0.0f);

  float* ins[] = {in.data()};
  float* one_output[] = {out0.data(), nullptr};
  // From here on the calls only have to return. They cover a single null output, a null output
  // array, a null input array and the same cases for doubles.
  plugin->Record()->process_replacing(plugin->Record(), ins, one_output, 256);
  plugin->Record()->process_replacing(plugin->Record(), ins, nullptr, 256);
  plugin->Record()->process_replacing(plugin->Record(), nullptr, outs, 256);
  double* wide_none[] = {nullptr, nullptr};
  plugin->Record()->process_double_replacing(plugin->Record(), wide_none, wide_none, 256);
  plugin->Record()->process_double_replacing(plugin->Record(), nullptr, nullptr, 256);
}

TEST_F(Vst2Process, UnconnectedOutputIsLeftToTheHost) {
  vst2::SpeakerArrangement mono{};
  mono.num_channels = 1;
  vst2::SpeakerArrangement one_out{};
  one_out.num_channels = 1;
  // Value carries the input arrangement and the pointer argument the output arrangement; 1 means
  // the pair was accepted.
  ASSERT_EQ(plugin->Dispatch(vst2::op::kSetSpeakerArrangement, 0, reinterpret_cast<intptr_t>(&mono), &one_out), 1);
  std::vector<float> in(256, 0.5f), out0(256, NAN), out1(256, 3.0f);
  float* ins[] = {in.data()};
  // Two output pointers are still passed although only one output is arranged, which lets the test
  // see whether the second is written.
  float* outs[] = {out0.data(), out1.data()};
  plugin->Record()->process_replacing(plugin->Record(), ins, outs, 256);
  for (size_t i = 0; i < 256; ++i) {
    // out0 began as NaN, so a finite value proves that the connected output was written.
    ASSERT_TRUE(std::isfinite(out0[i]));
    ASSERT_EQ(out1[i], 3.0f) << "the unconnected output is not written";
  }
}

TEST_F(Vst2Process, SilenceGivesExactZeros) {
  std::vector<double> in(1024, 0.0), out0(1024, NAN), out1(1024, NAN);
  double* ins[] = {in.data()};
  double* outs[] = {out0.data(), out1.data()};
  plugin->Record()->process_double_replacing(plugin->Record(), ins, outs, 1024);
  for (size_t i = 0; i < 1024; ++i) {
    // There is no tolerance, so even a denormal residue fails, while -0.0 compares equal to 0.0
    // and passes.
    ASSERT_EQ(out0[i], 0.0);
    ASSERT_EQ(out1[i], 0.0);
  }
}

}  // namespace
}  // namespace vst2test

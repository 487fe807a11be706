// The three processing entries of every binary, on all of its channels: each
// input is the sum of its parts (Vst2Plugins.h); the accumulating entry adds
// onto what the outputs held.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include "tests/vst2/Vst2Plugins.h"

namespace vst2test {
namespace {

// A signal with onsets and decays, so that every part carries something; each
// channel its own.
template <typename Sample>
ChannelBuffers<Sample> Bursts(int channels, int frames) {
  ChannelBuffers<Sample> signal(channels, frames);
  for (int c = 0; c < channels; ++c) {
    for (int i = 0; i < frames; ++i) {
      // Out of each 2000 frames 300 are loud and the rest run at a twentieth. Channel 0 is loud in
      // frames 0 to 299; channel 1 first in 1300 to 1599, because 1300 + 700 wraps to 0.
      const double envelope = ((i + 700 * c) % 2000) < 300 ? 1.0 : 0.05;
      // Computed in double and narrowed last, so the double signal has the precision that the
      // 1e-12 bounds below need. The frequency rises by 0.01 radians a frame per channel.
      signal[c][static_cast<size_t>(i)] = static_cast<Sample>(envelope * std::sin((0.05 + 0.01 * c) * i));
    }
  }
  return signal;
}

// Opening an instance starts a background task that builds its gain table;
// until it is done the gain curve is evaluated directly, which differs from
// the table in the last digits. Comparisons between two instances wait for
// both tables (about 20 ms each).
void SettleGainTables() { std::this_thread::sleep_for(std::chrono::milliseconds(300)); }

// Each test gets a fresh, started instance in plugin and can make more from the same module to
// compare with. The module pointer is only borrowed.
class Vst2Process : public ::testing::TestWithParam<PluginCase> {
 protected:
  void SetUp() override {
    module_ = ModuleOfCase(GetParam());
    // A fatal failure here leaves SetUp and skips the test body, so Make and the tests can use the
    // module unchecked.
    ASSERT_NE(module_, nullptr);
    plugin = Make(512);
  }

  // block_size is only what the instance is told to expect. The tests pick the length they really
  // send separately, and some go beyond it on purpose.
  std::unique_ptr<Vst2Instance> Make(int block_size) {
    auto instance = std::make_unique<Vst2Instance>(module_->Entry());
    instance->Start(44100.0f, block_size);
    return instance;
  }
  const PluginCase& Case() const { return GetParam(); }
  template <typename Sample>
  ChannelBuffers<Sample> Outputs(int frames, Sample fill) {
    // Tests of the replacing entries mostly fill with NAN, so a frame that was skipped, or added
    // onto, stays NaN instead of looking like a plausible sample.
    return ChannelBuffers<Sample>(Case().outputs, frames, fill);
  }

  std::unique_ptr<Vst2Instance> plugin;

 private:
  Vst2Module* module_ = nullptr;
};

TEST_P(Vst2Process, ReplacingFloatPartsAddUpToTheInput) {
  auto input = Bursts<float>(Case().inputs, 8000);
  auto out = Outputs<float>(8000, NAN);
  RunBlocks(plugin->Record(), plugin->Record()->process_replacing, input, out, 512);
  EXPECT_LT(LargestPartsError(Case(), input, out), 1e-6);
  for (int c = 0; c < Case().inputs; ++c) {
    // The onsets reach the first part of each input (a splitter's transient part).
    double energy = 0.0;
    // Output c is read as the first part of input c. A NaN left in the output makes the sum NaN,
    // and that fails the comparison below as well.
    for (float x : out[c]) energy += static_cast<double>(x) * x;
    EXPECT_GT(energy, 0.0) << "output " << c;
  }
}

TEST_P(Vst2Process, ReplacingDoublePartsAddUpToTheInput) {
  auto input = Bursts<double>(Case().inputs, 8000);
  auto out = Outputs<double>(8000, NAN);
  RunBlocks(plugin->Record(), plugin->Record()->process_double_replacing, input, out, 512);
  // Far below what single precision resolves near 1 (about 6e-8), so a double path that went
  // through float somewhere would fail.
  EXPECT_LT(LargestPartsError(Case(), input, out), 1e-12);
}

TEST_P(Vst2Process, AccumulatingAddsOntoWhatTheOutputsHeld) {
  auto input = Bursts<float>(Case().inputs, 6000);
  // The reference comes from an instance of its own, so that both runs start from the same fresh
  // state. The wait follows its creation, since it has to cover both gain tables.
  auto reference = Make(512);
  SettleGainTables();
  auto expected = Outputs<float>(6000, 0.0f);
  RunBlocks(reference->Record(), reference->Record()->process_replacing, input, expected, 512);

  auto out = Outputs<float>(6000, 0.0f);
  for (int c = 0; c < Case().outputs; ++c) {
    // The held values differ by channel and frame: output 0 holds 0.25 to 0.256, output 1 holds
    // 0.5 to 0.506. Overwriting them, or adding onto another channel, therefore shows in the
    // difference.
    for (size_t i = 0; i < out[c].size(); ++i) out[c][i] = 0.25f * static_cast<float>(c + 1) + 0.001f * static_cast<float>(i % 7);
  }
  // Copied before the call, which changes out in place.
  const auto held = out;
  RunBlocks(plugin->Record(), plugin->Record()->process, input, out, 512);
  auto added = Outputs<float>(6000, 0.0f);
  for (int c = 0; c < Case().outputs; ++c) {
    for (size_t i = 0; i < out[c].size(); ++i) {
      // Adding onto the held value and taking it off again costs some float rounding, so the
      // bounds here are 1e-5 where the replacing test has 1e-6.
      added[c][i] = out[c][i] - held.data[static_cast<size_t>(c)][i];
      // The same parts as the replacing entry, added on.
      ASSERT_NEAR(added[c][i], expected[c][i], 1e-5f) << "output " << c << " frame " << i;
    }
  }
  EXPECT_LT(LargestPartsError(Case(), input, added), 1e-5);
}

TEST_P(Vst2Process, BlocksLongerThanDeclaredAreProcessedWhole) {
  auto small = Make(64);
  auto input = Bursts<float>(Case().inputs, 5000);
  auto out = Outputs<float>(5000, NAN);
  // 5000 frames are no multiple of the declared 64: 78 pieces of 64 make 4992 and leave 8, so a
  // split by the declared size has to handle a short last piece.
  RunBlocks(small->Record(), small->Record()->process_replacing, input, out, 5000);
  EXPECT_LT(LargestPartsError(Case(), input, out), 1e-6);

  auto wide = Bursts<double>(Case().inputs, 5000);
  auto wide_out = Outputs<double>(5000, NAN);
  // The double entry runs on the same instance without a restart; its parts must add up whatever
  // state the float run left.
  RunBlocks(small->Record(), small->Record()->process_double_replacing, wide, wide_out, 5000);
  EXPECT_LT(LargestPartsError(Case(), wide, wide_out), 1e-12);
}

TEST_P(Vst2Process, BlocksBeyondTheLargestScratchAreProcessedWhole) {
  // A host that announces a huge block and sends it.
  auto huge = Make(1 << 20);
  auto input = Bursts<float>(Case().inputs, 70000);
  auto out = Outputs<float>(70000, NAN);
  // Unlike the test above, the block stays within the declared size, 70000 of 1048576 frames, so
  // the declaration alone gives no reason to split it.
  RunBlocks(huge->Record(), huge->Record()->process_replacing, input, out, 70000);
  EXPECT_LT(LargestPartsError(Case(), input, out), 1e-6);
}

TEST_P(Vst2Process, SameArrayForInputAndOutputGivesTheSameResult) {
  auto reference = Make(512);
  SettleGainTables();
  auto input = Bursts<float>(Case().inputs, 3000);
  auto expected = Outputs<float>(3000, 0.0f);
  RunBlocks(reference->Record(), reference->Record()->process_replacing, input, expected, 512);

  // Each input's array is also the output of the same number.
  auto shared = input;
  auto out = Outputs<float>(3000, 0.0f);
  for (int start = 0; start < 3000; start += 512) {
    // The last block is short: five blocks of 512 reach frame 2560 and leave 440.
    const int n = std::min(512, 3000 - start);
    float** ins = shared.At(start);
    float** outs = out.At(start);
    // Only outputs with an input of the same number are redirected. With one input and two
    // outputs, output 0 lands in shared and output 1 stays in out, which is why the check below
    // picks its array by channel.
    for (int c = 0; c < std::min(Case().inputs, Case().outputs); ++c) outs[c] = ins[c];
    plugin->Record()->process_replacing(plugin->Record(), ins, outs, n);
  }
  for (int c = 0; c < Case().outputs; ++c) {
    const std::vector<float>& written = c < Case().inputs ? shared[c] : out[c];
    // Compared exactly, which works only because both gain tables are finished and both runs use
    // blocks of 512.
    for (size_t i = 0; i < written.size(); ++i) ASSERT_EQ(written[i], expected[c][i]) << "output " << c << " frame " << i;
  }
}

TEST_P(Vst2Process, EmptyAndNegativeFrameCountsTouchNothing) {
  ChannelBuffers<float> in(Case().inputs, 4, 1.0f);
  auto out = Outputs<float>(4, 7.0f);
  // The smallest int32_t has no positive counterpart, so a frame count that is negated or cast to
  // unsigned on the way would misbehave here.
  for (int32_t frames : {0, -1, std::numeric_limits<int32_t>::min()}) {
    plugin->Record()->process_replacing(plugin->Record(), in.At(0), out.At(0), frames);
    plugin->Record()->process(plugin->Record(), in.At(0), out.At(0), frames);
  }
  for (const std::vector<float>& channel : out.data) {
    // The input is 1.0 and not silence, so a frame added by the accumulating entry would move the
    // 7.0 too.
    for (float x : channel) EXPECT_EQ(x, 7.0f);
  }
}

TEST_P(Vst2Process, NullChannelArraysAreSafe) {
  ChannelBuffers<float> in(Case().inputs, 256, 0.5f);
  auto out = Outputs<float>(256, NAN);
  std::vector<float*> no_inputs(static_cast<size_t>(Case().inputs), nullptr);
  plugin->Record()->process_replacing(plugin->Record(), no_inputs.data(), out.At(0), 256);
  // Missing inputs read as silence.
  ChannelBuffers<float> silence(Case().inputs, 256, 0.0f);
  // Exact, with no tolerance: silent input has to give parts that sum to zero without any rounding
  // residue.
  EXPECT_EQ(LargestPartsError(Case(), silence, out), 0.0);

  float** one_missing = out.At(0);
  // This changes the pointer array that At returned, not the samples, so the last output alone has
  // no array.
  one_missing[Case().outputs - 1] = nullptr;
  plugin->Record()->process_replacing(plugin->Record(), in.At(0), one_missing, 256);
  // From here on nothing is compared; the calls pass by returning. They cover a null array of
  // outputs, a null array of inputs, and for the double entry null channels and then both arrays
  // null.
  plugin->Record()->process_replacing(plugin->Record(), in.At(0), nullptr, 256);
  plugin->Record()->process_replacing(plugin->Record(), nullptr, out.At(0), 256);
  // Sized for the larger of the two counts because the same array stands for the inputs and the
  // outputs.
  std::vector<double*> wide_none(static_cast<size_t>(std::max(Case().inputs, Case().outputs)), nullptr);
  plugin->Record()->process_double_replacing(plugin->Record(), wide_none.data(), wide_none.data(), 256);
  plugin->Record()->process_double_replacing(plugin->Record(), nullptr, nullptr, 256);
}

TEST_P(Vst2Process, UnconnectedOutputIsLeftToTheHost) {
  // The host connects every input and all outputs but the last.
  vst2::SpeakerArrangement inputs{};
  inputs.num_channels = Case().inputs;
  vst2::SpeakerArrangement outputs{};
  outputs.num_channels = Case().outputs - 1;
  // The inputs travel in the value argument and the outputs in the pointer. The test goes on only
  // if the plug-in answers 1, as the check of the last output means nothing under a refused
  // arrangement.
  ASSERT_EQ(plugin->Dispatch(vst2::op::kSetSpeakerArrangement, 0, reinterpret_cast<intptr_t>(&inputs), &outputs), 1);
  ChannelBuffers<float> in(Case().inputs, 256, 0.5f);
  auto out = Outputs<float>(256, NAN);
  // A marker that must survive, while the connected outputs start as NaN and must become finite,
  // which proves they were written.
  for (float& x : out[Case().outputs - 1]) x = 3.0f;
  plugin->Record()->process_replacing(plugin->Record(), in.At(0), out.At(0), 256);
  for (int c = 0; c < Case().outputs - 1; ++c) {
    for (float x : out[c]) ASSERT_TRUE(std::isfinite(x)) << "output " << c;
  }
  for (float x : out[Case().outputs - 1]) ASSERT_EQ(x, 3.0f) << "the unconnected output is not written";
}

TEST_P(Vst2Process, SilenceGivesExactZeros) {
  ChannelBuffers<double> in(Case().inputs, 1024, 0.0);
  auto out = Outputs<double>(1024, NAN);
  plugin->Record()->process_double_replacing(plugin->Record(), in.At(0), out.At(0), 1024);
  for (const std::vector<double>& channel : out.data) {
    // An output of -0.0 passes as well, since it compares equal to 0.0. The single call of 1024
    // frames is twice the declared block.
    for (double x : channel) ASSERT_EQ(x, 0.0);
  }
}

INSTANTIATE_TEST_SUITE_P(Plugins, Vst2Process, ::testing::ValuesIn(PluginCases()), CaseName);

}  // namespace
}  // namespace vst2test

// Blocks through the processor: both sample sizes, parameter changes, bypass,
// preset selection and the host's odd calls.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "tests/vst3/Vst3Fixture.h"

namespace vst3test {
namespace {

using namespace vst3;

using ProcessTest = Vst3EffectTest;

// The effect's two outputs are a split of its mono input, so their sample-wise sum must give the
// input back. The tolerance is the caller's, as it depends on the sample type.
template <typename Sample>
void ExpectOutputsAddUpToInput(const std::vector<Sample>& input, const std::vector<Sample>& out0,
                               const std::vector<Sample>& out1, double tolerance) {
  // Stops before the loop indexes the output with the input's length.
  ASSERT_EQ(out0.size(), input.size());
  double transient_energy = 0.0;
  for (size_t i = 0; i < input.size(); ++i) {
    // One term is widened first, so the sum is formed in double and adds no rounding of its own at
    // 32 bits.
    ASSERT_NEAR(static_cast<double>(out0[i]) + out1[i], input[i], tolerance) << i;
    transient_energy += static_cast<double>(out0[i]) * out0[i];
  }
  EXPECT_GT(transient_energy, 0.0);  // the effect did split, not pass through
}

TEST_F(ProcessTest, SplitsAt32Bits) {
  const std::vector<float> input = ToFloat(BurstSignal(512));
  std::vector<float> out0, out1;
  ASSERT_EQ(effect_->Process32(input, out0, out1), kResultOk);
  // The tolerance covers single-precision rounding; the 64-bit test below asks for 1e-12.
  ExpectOutputsAddUpToInput(input, out0, out1, 1e-6);
}

TEST_F(ProcessTest, SplitsAt64BitsLikeAt32Bits) {
  // The fixture's instance is set up again for 64-bit samples before a block of that type is sent.
  ASSERT_EQ(effect_->Setup(kSample64, 512), kResultOk);
  const std::vector<double> input = BurstSignal(512);
  std::vector<double> out0, out1;
  ASSERT_EQ(effect_->Process64(input, out0, out1), kResultOk);
  ExpectOutputsAddUpToInput(input, out0, out1, 1e-12);

  // The 32-bit run uses a new instance, so both start without signal history and their samples can
  // be compared one by one.
  Vst3TestEffect single(Factory());
  ASSERT_TRUE(single.Valid());
  single.Prepare();
  std::vector<float> f0, f1;
  ASSERT_EQ(single.Process32(ToFloat(input), f0, f1), kResultOk);
  for (size_t i = 0; i < input.size(); ++i) ASSERT_NEAR(f0[i], out0[i], 1e-5) << i;
}

// Within a block, a parameter's points are not followed over time: the point with the last offset
// counts, for the whole block.
TEST_F(ProcessTest, LastPointOfEachParameterWins) {
  TestParameterChanges changes;
  changes.Add(5, 0.0, 0);
  changes.Add(5, 0.3, 100);
  changes.Add(5, 0.9, 300);
  changes.Add(2, 0.6, 10);
  // A list may answer null for a queue it has counted; that entry is skipped and the ones after it
  // still apply.
  changes.AddNullQueue();
  changes.Add(9999, 0.5, 0);  // no such parameter: ignored
  const std::vector<float> input = ToFloat(BurstSignal(512));
  std::vector<float> out0, out1;
  ASSERT_EQ(effect_->Process32(input, out0, out1, &changes), kResultOk);
  EXPECT_NEAR(effect_->controller->getParamNormalized(5), 0.9, 1e-12);
  EXPECT_NEAR(effect_->controller->getParamNormalized(2), 0.6, 1e-12);

  // The last values apply from the block start: the same as one point each.
  Vst3TestEffect reference(Factory());
  ASSERT_TRUE(reference.Valid());
  reference.Prepare();
  TestParameterChanges single;
  single.Add(5, 0.9, 0);
  single.Add(2, 0.6, 0);
  std::vector<float> r0, r1;
  ASSERT_EQ(reference.Process32(input, r0, r1, &single), kResultOk);
  // Compared exactly: if the 0.9 given at offset 300 acted only from there on, the first 300
  // samples would differ.
  EXPECT_EQ(out0, r0);
  EXPECT_EQ(out1, r1);
}

// Bypass sends the mono input to output 0 and silence to output 1, so the outputs still add up to
// the input.
TEST_F(ProcessTest, BypassPassesTheInputToOutputZero) {
  TestParameterChanges on;
  on.Add(kBypassId, 1.0);
  const std::vector<float> input = ToFloat(BurstSignal(256));
  std::vector<float> out0, out1;
  ASSERT_EQ(effect_->Process32(input, out0, out1, &on), kResultOk);
  EXPECT_EQ(effect_->controller->getParamNormalized(kBypassId), 1.0);
  // Exact equality, because bypass copies the samples and does no arithmetic on them.
  EXPECT_EQ(out0, input);
  EXPECT_EQ(out1, std::vector<float>(input.size(), 0.0f));

  // Setting up again for 64 bits checks two things at once: the bypass path of the other sample
  // type, and that no bypass change needs to be sent again.
  ASSERT_EQ(effect_->Setup(kSample64, 256), kResultOk);
  const std::vector<double> input64 = BurstSignal(256);
  std::vector<double> d0, d1;
  ASSERT_EQ(effect_->Process64(input64, d0, d1), kResultOk);
  // A new setup leaves bypass as the host set it.
  EXPECT_EQ(effect_->controller->getParamNormalized(kBypassId), 1.0);
  EXPECT_EQ(d0, input64);
  EXPECT_EQ(d1, std::vector<double>(input64.size(), 0.0));
}

// The switch turns on only above one half. At exactly 0.5 it reads back as 0 and the block is
// split as usual.
TEST_F(ProcessTest, BypassOfExactlyOneHalfStaysOff) {
  TestParameterChanges half;
  half.Add(kBypassId, 0.5);
  const std::vector<float> input = ToFloat(BurstSignal(256));
  std::vector<float> out0, out1;
  ASSERT_EQ(effect_->Process32(input, out0, out1, &half), kResultOk);
  EXPECT_EQ(effect_->controller->getParamNormalized(kBypassId), 0.0);
  ExpectOutputsAddUpToInput(input, out0, out1, 1e-6);
}

TEST_F(ProcessTest, PresetParameterSelectsByValue) {
  // Both presets hold the defaults: a selection shows as the parameters going back.
  const std::vector<double> defaults = effect_->NormalizedValues();
  // Threshold moves off its default of 0.75, so a later return to the defaults is visible.
  TestParameterChanges edit;
  edit.Add(5, 0.1);
  ASSERT_EQ(effect_->Flush(&edit), kResultOk);
  ASSERT_NEAR(effect_->controller->getParamNormalized(5), 0.1, 1e-12);

  TestParameterChanges nothing;
  // NaN names no entry. The edited value surviving shows that no preset was applied.
  nothing.Add(kPresetId, std::nan(""));
  ASSERT_EQ(effect_->Flush(&nothing), kResultOk);
  EXPECT_NEAR(effect_->controller->getParamNormalized(5), 0.1, 1e-12);

  // "Parallel Shaper" at 0.5 (trunc(0.5 * 2) = 1) and at 1.0, the last entry of
  // a two-entry list, where hosts put it.
  for (double value : {0.5, 1.0}) {
    // The edit is repeated in each round, otherwise the second value would find the defaults
    // already in place and prove nothing.
    ASSERT_EQ(effect_->Flush(&edit), kResultOk);
    TestParameterChanges second;
    second.Add(kPresetId, value);
    ASSERT_EQ(effect_->Flush(&second), kResultOk);
    EXPECT_EQ(effect_->NormalizedValues(), defaults) << value;
  }
}

// Hosts send parameters without audio while the transport stands still. Such a call must store the
// values, and one with no changes at all is still a success.
TEST_F(ProcessTest, FlushWithoutBuses) {
  TestParameterChanges changes;
  changes.Add(3, 0.4);
  ASSERT_EQ(effect_->Flush(&changes), kResultOk);
  EXPECT_NEAR(effect_->controller->getParamNormalized(3), 0.4, 1e-12);
  EXPECT_EQ(effect_->Flush(nullptr), kResultOk);
}

// Each case copies the same good block and alters one aspect. The copies are shallow, so they all
// point to the same sample buffers.
TEST_F(ProcessTest, OddBlocksAreHandledSafely) {
  std::vector<float> input = ToFloat(BurstSignal(64));
  // Filled with ones so that a block which writes nothing is noticed: the silence check below
  // would then find a sum of 2.
  std::vector<float> out0(64, 1.0f), out1(64, 1.0f);
  float* in_channels[1] = {input.data()};
  float* out_channels[2] = {out0.data(), out1.data()};
  float* null_channels[2] = {nullptr, nullptr};
  const MonoToStereoBlock block(in_channels, out_channels, 64);
  const AudioBusBuffers& in = block.in;
  const AudioBusBuffers& out = block.out;
  const ProcessData& data = block.data;

  EXPECT_EQ(effect_->processor->process(nullptr), kInvalidArgument);

  ProcessData bad_size = data;
  // Neither of the two sample sizes, so the type of the buffers is unknown and they must not be
  // touched.
  bad_size.symbolicSampleSize = 7;
  EXPECT_EQ(effect_->processor->process(&bad_size), kInvalidArgument);

  ProcessData negative = data;
  // Refused outright; turned into an unsigned length, a negative count would become enormous.
  negative.numSamples = -5;
  EXPECT_EQ(effect_->processor->process(&negative), kInvalidArgument);

  // Outputs but no input bus: the effect reads silence.
  ProcessData no_input = data;
  no_input.numInputs = 0;
  no_input.inputs = nullptr;
  ASSERT_EQ(effect_->processor->process(&no_input), kResultOk);
  for (size_t i = 0; i < out0.size(); ++i) ASSERT_NEAR(out0[i] + out1[i], 0.0f, 1e-7f);

  // Buses whose channel pointers are missing (inactive buses).
  AudioBusBuffers in_null = in;
  // Two forms of missing channels: the input has no pointer array, while the output has an array
  // whose entries are null. Both have to be checked before a sample is accessed.
  in_null.channelBuffers32 = nullptr;
  AudioBusBuffers out_null = out;
  out_null.channelBuffers32 = null_channels;
  ProcessData null_channels_data = data;
  null_channels_data.inputs = &in_null;
  null_channels_data.outputs = &out_null;
  EXPECT_EQ(effect_->processor->process(&null_channels_data), kResultOk);

  // Channel counts of 0 on both buses.
  AudioBusBuffers in_empty = in;
  // The pointers are still valid here and only the counts say there are no channels, so the counts
  // must be respected too.
  in_empty.numChannels = 0;
  AudioBusBuffers out_empty = out;
  out_empty.numChannels = 0;
  ProcessData empty = data;
  empty.inputs = &in_empty;
  empty.outputs = &out_empty;
  EXPECT_EQ(effect_->processor->process(&empty), kResultOk);

  // No output bus at all.
  ProcessData no_output = data;
  // With nowhere to write, the call still succeeds instead of reporting an error.
  no_output.numOutputs = 0;
  no_output.outputs = nullptr;
  EXPECT_EQ(effect_->processor->process(&no_output), kResultOk);
}

// A block of 5000 samples against a maximum of 64 is 78 full stretches and 8 samples over. Every
// sample must come out, in both sample types, and no internal buffer may be overrun.
TEST_F(ProcessTest, BlockLongerThanTheSetUpMaximum) {
  ASSERT_EQ(effect_->Setup(kSample32, 64), kResultOk);
  const std::vector<float> input = ToFloat(BurstSignal(5000));
  std::vector<float> out0, out1;
  ASSERT_EQ(effect_->Process32(input, out0, out1), kResultOk);
  ExpectOutputsAddUpToInput(input, out0, out1, 1e-6);

  ASSERT_EQ(effect_->Setup(kSample64, 64), kResultOk);
  const std::vector<double> input64 = BurstSignal(5000);
  std::vector<double> d0, d1;
  ASSERT_EQ(effect_->Process64(input64, d0, d1), kResultOk);
  ExpectOutputsAddUpToInput(input64, d0, d1, 1e-12);
}

TEST_F(ProcessTest, InPlaceBuffersGiveTheSameResult) {
  const std::vector<double> signal = BurstSignal(512);
  for (int32 size : {kSample32, kSample64}) {
    // New instances for each size, so both begin with the same empty history and any difference
    // comes from the buffers.
    Vst3TestEffect separate(Factory());
    Vst3TestEffect in_place(Factory());
    ASSERT_TRUE(separate.Valid() && in_place.Valid());
    for (Vst3TestEffect* effect : {&separate, &in_place}) {
      effect->Initialize(nullptr);
      ASSERT_EQ(effect->Setup(size, 512), kResultOk);
    }
    // Until an instance's gain table is in, its curve is evaluated directly, which
    // differs from the table in the last digits; instances at the same settings share
    // one table, so whether each has it yet is a matter of timing. Both wait for it.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Kept as double for both sizes. Widening a float is exact, so the comparison below can demand
    // equality.
    std::vector<double> expected0, expected1;
    std::vector<float> f0, f1;
    if (size == kSample32) {
      ASSERT_EQ(separate.Process32(ToFloat(signal), f0, f1), kResultOk);
      expected0.assign(f0.begin(), f0.end());
      expected1.assign(f1.begin(), f1.end());
    } else {
      ASSERT_EQ(separate.Process64(signal, expected0, expected1), kResultOk);
    }

    // Input 0 and output 0 share one buffer, as in Ardour.
    std::vector<float> shared32 = ToFloat(signal), second32(signal.size());
    std::vector<double> shared64 = signal, second64(signal.size());
    float* channels32[2] = {shared32.data(), second32.data()};
    double* channels64[2] = {shared64.data(), second64.data()};
    const int32 frames = static_cast<int32>(signal.size());
    // The same pointer array serves as input and output. The mono input uses its first channel
    // only, which is also output 0, so each input sample has to be read before its place is
    // overwritten.
    MonoToStereoBlock block32(channels32, channels32, frames);
    MonoToStereoBlock block64(channels64, channels64, frames);
    // Both blocks are built, but only the one matching the size of this round is processed.
    ProcessData& data = size == kSample32 ? block32.data : block64.data;
    ASSERT_EQ(in_place.processor->process(&data), kResultOk);
    for (size_t i = 0; i < signal.size(); ++i) {
      const double got0 = size == kSample32 ? shared32[i] : shared64[i];
      const double got1 = size == kSample32 ? second32[i] : second64[i];
      // No tolerance: reading an input sample after it was overwritten would change the result.
      ASSERT_EQ(got0, expected0[i]) << "size " << size << " sample " << i;
      ASSERT_EQ(got1, expected1[i]) << "size " << size << " sample " << i;
    }
  }
}

}  // namespace
}  // namespace vst3test

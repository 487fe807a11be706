// What careless hosts send: values that are not numbers or far outside [0, 1],
// empty blocks, missing channel buffers, blocks longer than announced, and setups
// at odd rates. Every plug-in must keep producing finite outputs that add up to
// (or are bounded by) the input.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "tests/torture/TortureSupport.h"

namespace torture {
namespace {

class TortureHostMisbehaviour : public ::testing::TestWithParam<HostedPlugin> {};
// The buffers each format's host may leave out, on the format's first plug-in.
class TortureMissingBuffers : public ::testing::TestWithParam<HostedPlugin> {};

TEST_P(TortureHostMisbehaviour, ValuesThatAreNotNumbersOrOutOfRangeLeaveTheOutputSound) {
  std::unique_ptr<HostedEffect> effect = MakeEffect(GetParam());
  Count().instances.fetch_add(1, std::memory_order_relaxed);
  effect->Setup(44100, 2048, true);
  SignalSource source(61);
  BlockRunner runner;
  const double odd[] = {std::numeric_limits<double>::quiet_NaN(),
                        std::numeric_limits<double>::infinity(),
                        -std::numeric_limits<double>::infinity(),
                        -1e300, 1e300, -0.5, 1.5, -0.0, 5e-324};
  const int count = effect->ParameterCount();
  for (int index = -2; index < count + 2; ++index) {
    for (double value : odd) {
      if (index >= 0 && index < count) {
        effect->Automate(index, value);
      } else if (GetParam().format == Interface::kVst2) {
        static_cast<Vst2Effect&>(*effect).Instance().SetParameter(index, static_cast<float>(value));
      }
      Count().automation_events.fetch_add(1, std::memory_order_relaxed);
      runner.Run(*effect, source, 257, SampleFormat::kDouble, "odd value");
      ASSERT_FALSE(HasFatalFailure()) << "parameter " << index << " value " << value;
      for (int i = 0; i < count; ++i) {
        const double n = effect->Normalized(i);
        ASSERT_TRUE(n >= 0.0 && n <= 1.0) << "parameter " << i << " reads " << n;
      }
    }
  }
}

TEST_P(TortureHostMisbehaviour, OddRatesEmptyBlocksAndBlocksLongerThanAnnounced) {
  std::unique_ptr<HostedEffect> effect = MakeEffect(GetParam());
  Count().instances.fetch_add(1, std::memory_order_relaxed);
  SignalSource source(62);
  BlockRunner runner;
  for (double rate : {22050.0, 44100.5, 191999.9, 192000.0, 8000.0, 384000.0}) {
    effect->Setup(rate, 64, true);
    Count().rate_changes.fetch_add(1, std::memory_order_relaxed);
    // Longer than announced: a VST2 host may do it, the framework splits them.
    for (int frames : {1, 64, 65, 4096, 8192}) {
      runner.Run(*effect, source, frames, SampleFormat::kDouble, "odd rate");
      ASSERT_FALSE(HasFatalFailure()) << "rate " << rate << ", block " << frames;
    }
  }
  // Empty blocks carry nothing and change nothing.
  std::vector<double> in(static_cast<size_t>(effect->Inputs()), 0.25);
  std::vector<double> out(static_cast<size_t>(effect->Outputs()), 9.0);
  std::vector<double*> ins, outs;
  for (double& x : in) ins.push_back(&x);
  for (double& y : out) outs.push_back(&y);
  effect->ProcessDouble(ins.data(), outs.data(), 0);
  for (double y : out) EXPECT_EQ(y, 9.0);
}

TEST_P(TortureMissingBuffers, MissingChannelBuffersReadSilenceAndWriteNothing) {
  std::unique_ptr<HostedEffect> effect = MakeEffect(GetParam());
  Count().instances.fetch_add(1, std::memory_order_relaxed);
  effect->Setup(48000, 512, true);
  std::vector<double> in(512, 0.5), out0(512, 7.0), out1(512, 7.0);
  if (GetParam().format == Interface::kVst2) {
    vst2::EffectRecord* e = static_cast<Vst2Effect&>(*effect).Instance().effect;
    double* ins[] = {nullptr};
    double* outs[] = {out0.data(), out1.data()};
    e->process_double_replacing(e, ins, outs, 512);  // no input: silence in
    for (int k = 0; k < 512; ++k) ASSERT_EQ(out0[k] + out1[k], 0.0) << k;
    double* half[] = {out0.data(), nullptr};
    double* inputs[] = {in.data()};
    e->process_double_replacing(e, inputs, half, 512);  // no second output
    for (int k = 0; k < 512; ++k) ASSERT_TRUE(std::isfinite(out0[k])) << k;
  } else if (GetParam().format == Interface::kVst3) {
    testhost::Vst3Instance& vst3 = static_cast<Vst3Effect&>(*effect).Instance();
    vst3::ProcessData data{};
    data.symbolicSampleSize = vst3::kSample64;
    data.numSamples = 512;
    double* outs[] = {out0.data(), out1.data()};
    vst3::AudioBusBuffers out{};
    out.numChannels = 2;
    out.channelBuffers64 = outs;
    data.numOutputs = 1;
    data.outputs = &out;
    data.numInputs = 0;  // no input bus at all
    ASSERT_EQ(vst3.processor->process(&data), vst3::kResultOk);
    for (int k = 0; k < 512; ++k) ASSERT_EQ(out0[k] + out1[k], 0.0) << k;
    double* no_buffers[] = {nullptr, nullptr};
    out.channelBuffers64 = no_buffers;
    EXPECT_EQ(vst3.processor->process(&data), vst3::kResultOk);
    data.outputs = nullptr;
    data.numOutputs = 0;
    EXPECT_EQ(vst3.processor->process(&data), vst3::kResultOk);
    data.numSamples = -5;
    EXPECT_NE(vst3.processor->process(&data), vst3::kResultOk);
  } else if (GetParam().format == Interface::kLv2) {
    // Ports left unconnected (hosts must connect them; careless ones do not).
    lv2test::Lv2Instance& lv2 = static_cast<Lv2Effect&>(*effect).Instance();
    std::vector<float> fin(512, 0.5f), f0(512, 7.0f), f1(512, 7.0f);
    lv2.Run(nullptr, f0.data(), f1.data(), 512);  // no input: silence in
    for (int k = 0; k < 512; ++k) ASSERT_EQ(f0[k] + f1[k], 0.0f) << k;
    lv2.Run(fin.data(), f0.data(), nullptr, 512);  // no second output
    for (int k = 0; k < 512; ++k) ASSERT_TRUE(std::isfinite(f0[k])) << k;
    lv2.Run(nullptr, nullptr, nullptr, 512);
  } else if (GetParam().format == Interface::kClap) {
    testhost::ClapInstance& clap = static_cast<ClapEffect&>(*effect).Instance();
    testhost::MonoInStereoOut<double> buffers(in.data(), out0.data(), out1.data());
    testhost::EventList none;
    testhost::EventRecorder recorder;
    clap::Process process = buffers.Block(512, none.List(), recorder.List());
    process.audio_inputs_count = 0;  // no input port at all
    ASSERT_EQ(clap.ProcessRaw(process), clap::status::kContinue);
    for (int k = 0; k < 512; ++k) ASSERT_EQ(out0[k] + out1[k], 0.0) << k;
    buffers.output_channels[0] = buffers.output_channels[1] = nullptr;  // no channel buffers
    EXPECT_EQ(clap.ProcessRaw(process), clap::status::kContinue);
    process.audio_outputs_count = 0;  // no output port either
    EXPECT_EQ(clap.ProcessRaw(process), clap::status::kContinue);
    process.audio_outputs = nullptr;
    EXPECT_EQ(clap.ProcessRaw(process), clap::status::kContinue);
  }
  Count().blocks.fetch_add(4, std::memory_order_relaxed);
}

INSTANTIATE_TEST_SUITE_P(EveryPlugin, TortureHostMisbehaviour,
                         ::testing::ValuesIn(AllHostedPlugins()),
                         [](const auto& info) { return HostedName(info.param); });
INSTANTIATE_TEST_SUITE_P(EveryModule, TortureMissingBuffers, ::testing::ValuesIn(FirstPlugins()),
                         [](const auto& info) { return HostedName(info.param); });

}  // namespace
}  // namespace torture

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

// Feeds each plug-in what a well-behaved host would not send and checks what comes back. Two tests
// use the common HostedEffect calls: one sends odd parameter values and reads all parameters back
// after each, the other repeats Setup at unusual rates with blocks over the announced size, then
// sends an empty block. The missing-buffer test goes below that layer, to each format's own
// process call, because null pointers and absent buses look different in each. Output buffers
// there and in the empty block start with a marker value, so that written and untouched samples
// can be told apart.
class TortureHostMisbehaviour : public ::testing::TestWithParam<HostedPlugin> {};
// The buffers each format's host may leave out.
class TortureMissingBuffers : public ::testing::TestWithParam<HostedPlugin> {};

TEST_P(TortureHostMisbehaviour, ValuesThatAreNotNumbersOrOutOfRangeLeaveTheOutputSound) {
  std::unique_ptr<HostedEffect> effect = MakeEffect(GetParam());
  Count().instances.fetch_add(1, std::memory_order_relaxed);
  effect->Setup(44100, 2048, true);
  SignalSource source(61);
  BlockRunner runner;
  // Besides NaN, infinities and values outside the range, the list has two at its lower edge:
  // negative zero, and the smallest positive double.
  const double odd[] = {std::numeric_limits<double>::quiet_NaN(),
                        std::numeric_limits<double>::infinity(),
                        -std::numeric_limits<double>::infinity(),
                        -1e300, 1e300, -0.5, 1.5, -0.0, 5e-324};
  const int count = effect->ParameterCount();
  // Two indices on either side of the valid ones are tried as well. With 8 parameters that makes
  // 12 indices times 9 values, or 108 blocks.
  for (int index = -2; index < count + 2; ++index) {
    for (double value : odd) {
      if (index >= 0 && index < count) {
        effect->Automate(index, value);
      } else if (GetParam().format == Interface::kVst2) {
        // Only VST2 is sent the invalid indices; for the other formats the block just runs again
        // without a change. As a float, 5e-324 rounds to 0 while NaN stays NaN.
        static_cast<Vst2Effect&>(*effect).Instance().SetParameter(index, static_cast<float>(value));
      }
      Count().automation_events.fetch_add(1, std::memory_order_relaxed);
      runner.Run(*effect, source, 257, SampleFormat::kDouble, "odd value");
      // A fatal failure inside Run does not end this test by itself. This line does, and names the
      // parameter and value that led to it.
      ASSERT_FALSE(HasFatalFailure()) << "parameter " << index << " value " << value;
      for (int i = 0; i < count; ++i) {
        const double n = effect->Normalized(i);
        // NaN fails both comparisons, so this rejects it along with values out of range. Every
        // parameter is read, so a bad value that spills into another one shows too.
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
    // The same instance goes through all six rates, so each Setup after the first replaces an
    // earlier one.
    effect->Setup(rate, 64, true);
    Count().rate_changes.fetch_add(1, std::memory_order_relaxed);
    // Longer than announced: a VST2 host may do it, the framework splits them.
    for (int frames : {1, 64, 65, 4096, 8192}) {
      // With 64 frames announced, 65 is one too many, while 4096 and 8192 are 64 and 128 times the
      // announced size.
      runner.Run(*effect, source, frames, SampleFormat::kDouble, "odd rate");
      ASSERT_FALSE(HasFatalFailure()) << "rate " << rate << ", block " << frames;
    }
  }
  // Empty blocks carry nothing and change nothing.
  std::vector<double> in(static_cast<size_t>(effect->Inputs()), 0.25);
  // Each element is one channel's buffer of a single frame, holding 9.0 as a marker: a write
  // despite the frame count of 0 would show.
  std::vector<double> out(static_cast<size_t>(effect->Outputs()), 9.0);
  std::vector<double*> ins, outs;
  // The pointers go straight into the vectors, which must not be resized from here on.
  for (double& x : in) ins.push_back(&x);
  for (double& y : out) outs.push_back(&y);
  effect->ProcessDouble(ins.data(), outs.data(), 0);
  for (double y : out) EXPECT_EQ(y, 9.0);
}

TEST_P(TortureMissingBuffers, MissingChannelBuffersReadSilenceAndWriteNothing) {
  std::unique_ptr<HostedEffect> effect = MakeEffect(GetParam());
  Count().instances.fetch_add(1, std::memory_order_relaxed);
  effect->Setup(48000, 512, true);
  constexpr int kFrames = 512;
  const auto inputs = static_cast<size_t>(effect->Inputs());
  const auto outputs = static_cast<size_t>(effect->Outputs());
  std::vector<std::vector<double>> in(inputs, std::vector<double>(kFrames, 0.5));
  // Starting from 7.0 means that a zero found later was written by the plug-in and not simply left
  // there.
  std::vector<std::vector<double>> out(outputs, std::vector<double>(kFrames, 7.0));
  std::vector<double*> ins, outs, no_ins(inputs, nullptr), no_outs(outputs, nullptr);
  for (auto& channel : in) ins.push_back(channel.data());
  for (auto& channel : out) outs.push_back(channel.data());
  // With no input every output is silent (a part of silence, or silence shaped).
  const auto silent = [&] {
    // An ASSERT in this lambda returns from the lambda only, so the steps after a failed check
    // still run.
    for (size_t o = 0; o < outputs; ++o)
      for (int k = 0; k < kFrames; ++k) ASSERT_EQ(out[o][k], 0.0) << "output " << o << ", " << k;
  };
  // With the last output missing the others are still written, and sound.
  const auto finite_but_last = [&] {
    // Written as o + 1 < outputs because the count is unsigned: outputs - 1 would wrap round at
    // zero.
    for (size_t o = 0; o + 1 < outputs; ++o)
      for (int k = 0; k < kFrames; ++k) ASSERT_TRUE(std::isfinite(out[o][k])) << "output " << o << ", " << k;
  };
  std::vector<double*> all_but_last = outs;
  // back() needs at least one output channel.
  all_but_last.back() = nullptr;

  if (GetParam().format == Interface::kVst2) {
    // Calls the record's own function pointer with the arrays as they are, null channels included.
    vst2::EffectRecord* e = static_cast<Vst2Effect&>(*effect).Instance().effect;
    e->process_double_replacing(e, no_ins.data(), outs.data(), kFrames);  // no input: silence in
    silent();
    e->process_double_replacing(e, ins.data(), all_but_last.data(), kFrames);
    finite_but_last();
  } else if (GetParam().format == Interface::kVst3) {
    testhost::Vst3Instance& vst3 = static_cast<Vst3Effect&>(*effect).Instance();
    // One buffer record per output bus of the plug-in, pointing into `outs`.
    std::vector<vst3::AudioBusBuffers> buses;
    size_t first = 0;
    for (const plug::BusDescription& bus : effect->Plugin().outputs) {
      vst3::AudioBusBuffers record{};
      record.numChannels = bus.channels.size();
      // Each bus sees its own stretch of `outs`: with two stereo buses the first starts at 0 and
      // the second at 2. `outs` must not grow while the records point into it.
      record.channelBuffers64 = outs.data() + first;
      first += static_cast<size_t>(bus.channels.size());
      buses.push_back(record);
    }
    // Zeroed, so the optional pointers such as parameter changes, events and context are null as
    // well.
    vst3::ProcessData data{};
    data.symbolicSampleSize = vst3::kSample64;
    data.numSamples = kFrames;
    data.numOutputs = static_cast<vst3::int32>(buses.size());
    data.outputs = buses.data();
    data.numInputs = 0;  // no input bus at all
    ASSERT_EQ(vst3.processor->process(&data), vst3::kResultOk);
    silent();
    // All buses may share the start of `no_outs`, since it has an entry for every output channel
    // and no bus has more channels than that.
    for (auto& record : buses) record.channelBuffers64 = no_outs.data();  // no channel buffers
    EXPECT_EQ(vst3.processor->process(&data), vst3::kResultOk);
    // The pointer and the count are cleared together: a block with no bus on either side must
    // still be accepted.
    data.outputs = nullptr;
    data.numOutputs = 0;
    EXPECT_EQ(vst3.processor->process(&data), vst3::kResultOk);
    // A negative length is the one call here that must be refused.
    data.numSamples = -5;
    EXPECT_NE(vst3.processor->process(&data), vst3::kResultOk);
  } else if (GetParam().format == Interface::kLv2) {
    // Ports left unconnected (hosts must connect them; careless ones do not).
    lv2test::Lv2Instance& lv2 = static_cast<Lv2Effect&>(*effect).Instance();
    // The LV2 ports here carry floats, so this branch needs its own buffers, with the same 0.5
    // input and 7.0 marker.
    std::vector<std::vector<float>> fin(inputs, std::vector<float>(kFrames, 0.5f));
    std::vector<std::vector<float>> fout(outputs, std::vector<float>(kFrames, 7.0f));
    std::vector<const float*> fins, no_fins(inputs, nullptr);
    std::vector<float*> fouts, no_fouts(outputs, nullptr);
    for (auto& channel : fin) fins.push_back(channel.data());
    for (auto& channel : fout) fouts.push_back(channel.data());
    lv2.Run(no_fins.data(), fouts.data(), kFrames);  // no input: silence in
    for (size_t o = 0; o < outputs; ++o)
      for (int k = 0; k < kFrames; ++k) ASSERT_EQ(fout[o][k], 0.0f) << "output " << o << ", " << k;
    std::vector<float*> fewer = fouts;
    fewer.back() = nullptr;
    lv2.Run(fins.data(), fewer.data(), kFrames);
    for (size_t o = 0; o + 1 < outputs; ++o)
      for (int k = 0; k < kFrames; ++k) ASSERT_TRUE(std::isfinite(fout[o][k])) << "output " << o;
    // Nothing is connected on either side and there is no output to look at; the test is that the
    // call returns.
    lv2.Run(no_fins.data(), no_fouts.data(), kFrames);
  } else if (GetParam().format == Interface::kClap) {
    testhost::ClapInstance& clap = static_cast<ClapEffect&>(*effect).Instance();
    testhost::PortBuffers<double> buffers(clap.Ports());
    buffers.Point(ins.data(), outs.data());
    // The block gets an empty list of events in and a recorder for events out, so buffers are the
    // only thing out of order.
    testhost::EventList none;
    testhost::EventRecorder recorder;
    clap::Process process = buffers.Block(kFrames, none.List(), recorder.List());
    process.audio_inputs_count = 0;  // no input port at all
    ASSERT_EQ(clap.ProcessRaw(process), clap::status::kContinue);
    silent();
    // Taken by reference, so that the stored pointers themselves become null and not copies of
    // them.
    for (double*& channel : buffers.output_channels) channel = nullptr;  // no channel buffers
    EXPECT_EQ(clap.ProcessRaw(process), clap::status::kContinue);
    process.audio_outputs_count = 0;  // no output port either
    EXPECT_EQ(clap.ProcessRaw(process), clap::status::kContinue);
    // The step before had a count of 0 with the pointer still set; now the pointer is null too,
    // and both forms must be accepted.
    process.audio_outputs = nullptr;
    EXPECT_EQ(clap.ProcessRaw(process), clap::status::kContinue);
  }
  Count().blocks.fetch_add(4, std::memory_order_relaxed);
}

INSTANTIATE_TEST_SUITE_P(EveryPlugin, TortureHostMisbehaviour,
                         ::testing::ValuesIn(AllHostedPlugins()),
                         [](const auto& info) { return HostedName(info.param); });
INSTANTIATE_TEST_SUITE_P(EveryPlugin, TortureMissingBuffers, ::testing::ValuesIn(AllHostedPlugins()),
                         [](const auto& info) { return HostedName(info.param); });

}  // namespace
}  // namespace torture

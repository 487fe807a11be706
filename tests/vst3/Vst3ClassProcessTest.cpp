// Blocks through each class the module offers: the host's buses reach the
// core's channels in the description's order (bus by bus, left then right), at
// both sample sizes, in place, with buses missing, inactive or extra, and bypassed.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "tests/vst3/Vst3Fixture.h"

namespace vst3test {
namespace {

using namespace vst3;

using ClassProcessTest = Vst3ClassTest;

// A different signal on each input channel, so that a channel arriving in the
// wrong place shows.
template <typename Sample>
Channels<Sample> Inputs(int channels, int frames) {
  Channels<Sample> inputs;
  for (int c = 0; c < channels; ++c) {
    const std::vector<double> burst = BurstSignal(frames, 300 + 170 * c);
    std::vector<Sample> channel(burst.begin(), burst.end());
    for (int i = 0; i < frames; ++i) channel[static_cast<size_t>(i)] *= Sample(1.0 - 0.3 * c);
    inputs.push_back(channel);
  }
  return inputs;
}

template <typename Sample>
void ExpectPartsAddUpToTheInputs(const Vst3Class& tested, const Channels<Sample>& inputs,
                                 const Channels<Sample>& outputs, double tolerance) {
  ASSERT_EQ(tested.parts.size(), inputs.size());
  for (size_t k = 0; k < inputs.size(); ++k) {
    for (size_t i = 0; i < inputs[k].size(); ++i) {
      double sum = 0.0;
      for (int channel : tested.parts[k]) sum += outputs[static_cast<size_t>(channel)][i];
      ASSERT_NEAR(sum, inputs[k][i], tolerance) << "input channel " << k << ", sample " << i;
    }
  }
}

TEST_P(ClassProcessTest, EachInputChannelArrivesWhereTheDescriptionSays) {
  const int ins = effect_->ChannelCount(kInput);
  ASSERT_EQ(ins, plug::ChannelCount(Description().inputs));
  ASSERT_EQ(effect_->ChannelCount(kOutput), plug::ChannelCount(Description().outputs));
  const Channels<float> input32 = Inputs<float>(ins, 512);
  Channels<float> output32;
  ASSERT_EQ(effect_->ProcessBuses32(input32, output32), kResultOk);
  ExpectPartsAddUpToTheInputs(Class(), input32, output32, 1e-6);

  ASSERT_EQ(effect_->Setup(kSample64, 512), kResultOk);
  const Channels<double> input64 = Inputs<double>(ins, 512);
  Channels<double> output64;
  ASSERT_EQ(effect_->ProcessBuses64(input64, output64), kResultOk);
  ExpectPartsAddUpToTheInputs(Class(), input64, output64, 1e-12);

  // Longer than the set-up maximum: processed in pieces alike.
  ASSERT_EQ(effect_->Setup(kSample32, 64), kResultOk);
  const Channels<float> longer = Inputs<float>(ins, 5000);
  ASSERT_EQ(effect_->ProcessBuses32(longer, output32), kResultOk);
  ExpectPartsAddUpToTheInputs(Class(), longer, output32, 1e-6);
}

TEST_P(ClassProcessTest, BypassPassesEachInputChannelToTheOutputChannelOfItsNumber) {
  TestParameterChanges on;
  on.Add(kBypassId, 1.0);
  const Channels<float> inputs = Inputs<float>(effect_->ChannelCount(kInput), 256);
  Channels<float> outputs;
  ASSERT_EQ(effect_->ProcessBuses32(inputs, outputs, &on), kResultOk);
  for (size_t c = 0; c < outputs.size(); ++c) {
    EXPECT_EQ(outputs[c], c < inputs.size() ? inputs[c] : std::vector<float>(256, 0.0f)) << c;
  }
}

// Input channel k and output channel k share one buffer, as in Ardour.
TEST_P(ClassProcessTest, InPlaceBuffersGiveTheSameResult) {
  const int ins = effect_->ChannelCount(kInput);
  const int outs = effect_->ChannelCount(kOutput);
  for (int32 size : {kSample32, kSample64}) {
    std::unique_ptr<Vst3TestEffect> separate = NewEffect();
    std::unique_ptr<Vst3TestEffect> in_place = NewEffect();
    for (Vst3TestEffect* effect : {separate.get(), in_place.get()}) {
      effect->Initialize(nullptr);
      ASSERT_EQ(effect->Setup(size, 512), kResultOk);
    }
    // Instances at the same settings share one gain table, which may not be in
    // yet: both wait for it (see the mono case in Vst3ProcessTest).
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const Channels<double> signal = Inputs<double>(ins, 512);
    Channels<double> expected;
    if (size == kSample32) {
      Channels<float> input(signal.size()), output;
      for (size_t c = 0; c < signal.size(); ++c) input[c].assign(signal[c].begin(), signal[c].end());
      ASSERT_EQ(separate->ProcessBuses32(input, output), kResultOk);
      for (const std::vector<float>& channel : output) expected.emplace_back(channel.begin(), channel.end());
    } else {
      ASSERT_EQ(separate->ProcessBuses64(signal, expected), kResultOk);
    }

    Channels<float> shared32(static_cast<size_t>(outs), std::vector<float>(512, 0.0f));
    Channels<double> shared64(static_cast<size_t>(outs), std::vector<double>(512, 0.0));
    for (int c = 0; c < ins && c < outs; ++c) {
      shared32[static_cast<size_t>(c)].assign(signal[static_cast<size_t>(c)].begin(),
                                              signal[static_cast<size_t>(c)].end());
      shared64[static_cast<size_t>(c)] = signal[static_cast<size_t>(c)];
    }
    std::vector<float*> out32, in32;
    std::vector<double*> out64, in64;
    for (int c = 0; c < outs; ++c) {
      out32.push_back(shared32[static_cast<size_t>(c)].data());
      out64.push_back(shared64[static_cast<size_t>(c)].data());
    }
    for (int c = 0; c < ins; ++c) {
      in32.push_back(out32[static_cast<size_t>(c)]);
      in64.push_back(out64[static_cast<size_t>(c)]);
    }
    BusBlock<float> block32(in_place->BusChannels(kInput), in32.data(), in_place->BusChannels(kOutput),
                            out32.data(), 512);
    BusBlock<double> block64(in_place->BusChannels(kInput), in64.data(), in_place->BusChannels(kOutput),
                             out64.data(), 512);
    ASSERT_EQ(in_place->processor->process(size == kSample32 ? &block32.data : &block64.data), kResultOk);
    for (int c = 0; c < outs; ++c) {
      for (size_t i = 0; i < 512; ++i) {
        const double got = size == kSample32 ? shared32[static_cast<size_t>(c)][i] : shared64[static_cast<size_t>(c)][i];
        ASSERT_EQ(got, expected[static_cast<size_t>(c)][i]) << "size " << size << " channel " << c << " sample " << i;
      }
    }
  }
}

// What reaches the outputs a host does pass, while it leaves out (or passes
// null arrays for) the others, is what it would be with every bus there; and
// whatever it passes beyond the effect's channels is silent. Each variant runs
// on an instance of its own, compared exactly: all of them are made first and
// given the time to build their gain tables (until an instance has its table,
// its split differs slightly: see the in-place case).
TEST_P(ClassProcessTest, MissingInactiveAndExtraBuses) {
  std::vector<std::unique_ptr<Vst3TestEffect>> instances;
  for (int i = 0; i < 8; ++i) {
    instances.push_back(NewEffect());
    instances.back()->Prepare();
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  size_t next = 0;
  auto fresh_instance = [&instances, &next]() -> Vst3TestEffect& { return *instances.at(next++); };
  Vst3TestEffect* reference = &fresh_instance();
  const Channels<float> inputs = Inputs<float>(effect_->ChannelCount(kInput), 256);
  Channels<float> expected;
  ASSERT_EQ(reference->ProcessBuses32(inputs, expected), kResultOk);

  const std::vector<int32_t> in_buses = effect_->BusChannels(kInput);
  const std::vector<int32_t> out_buses = effect_->BusChannels(kOutput);
  std::vector<float*> in;
  for (const std::vector<float>& channel : inputs) in.push_back(const_cast<float*>(channel.data()));
  // One more output bus than the effect has, and one more channel on each.
  std::vector<int32_t> wider = out_buses;
  for (int32_t& channels : wider) ++channels;
  wider.push_back(2);
  Channels<float> outputs;
  std::vector<float*> out;
  for (int32_t channels : wider) {
    for (int32_t c = 0; c < channels; ++c) outputs.emplace_back(256, 7.0f);
  }
  for (std::vector<float>& channel : outputs) out.push_back(channel.data());
  BusBlock<float> block(in_buses, in.data(), wider, out.data(), 256);
  ASSERT_EQ(fresh_instance().processor->process(&block.data), kResultOk);
  size_t flat = 0, ours = 0;
  for (size_t b = 0; b < wider.size(); ++b) {
    for (int32_t c = 0; c < wider[b]; ++c, ++flat) {
      const std::string what = "bus " + std::to_string(b) + " channel " + std::to_string(c);
      if (b < out_buses.size() && c < out_buses[b]) {
        EXPECT_EQ(outputs[flat], expected[ours++]) << what;
      } else {
        EXPECT_EQ(outputs[flat], std::vector<float>(256, 0.0f)) << what;
      }
    }
  }

  // Each output bus in turn with null channel arrays, then left out at the end.
  for (size_t missing = 0; missing < out_buses.size(); ++missing) {
    Channels<float> got(expected.size(), std::vector<float>(256, 7.0f));
    std::vector<float*> arrays;
    for (std::vector<float>& channel : got) arrays.push_back(channel.data());
    BusBlock<float> partial(in_buses, in.data(), out_buses, arrays.data(), 256);
    std::vector<float*> nulls(2, nullptr);
    partial.out[missing].channelBuffers32 = missing % 2 == 0 ? nullptr : nulls.data();
    ASSERT_EQ(fresh_instance().processor->process(&partial.data), kResultOk) << "bus " << missing;
    int first = 0;
    for (size_t b = 0; b < out_buses.size(); ++b) {
      for (int32_t c = 0; c < out_buses[b]; ++c) {
        const size_t channel = static_cast<size_t>(first + c);
        if (b == missing) {
          EXPECT_EQ(got[channel], std::vector<float>(256, 7.0f)) << "untouched, channel " << channel;
        } else {
          EXPECT_EQ(got[channel], expected[channel]) << "bus " << missing << " null, channel " << channel;
        }
      }
      first += out_buses[b];
    }
  }
  if (out_buses.size() > 1) {
    Channels<float> got(expected.size(), std::vector<float>(256, 7.0f));
    std::vector<float*> arrays;
    for (std::vector<float>& channel : got) arrays.push_back(channel.data());
    BusBlock<float> main_only(in_buses, in.data(), {out_buses.front()}, arrays.data(), 256);
    ASSERT_EQ(fresh_instance().processor->process(&main_only.data), kResultOk);
    for (int32_t c = 0; c < out_buses.front(); ++c) {
      EXPECT_EQ(got[static_cast<size_t>(c)], expected[static_cast<size_t>(c)]) << "main only, channel " << c;
    }
  }

  // No input bus at all: a fresh instance reads silence.
  Channels<float> silent(expected.size(), std::vector<float>(256, 7.0f));
  std::vector<float*> arrays;
  for (std::vector<float>& channel : silent) arrays.push_back(channel.data());
  BusBlock<float> no_input({}, nullptr, out_buses, arrays.data(), 256);
  ASSERT_EQ(fresh_instance().processor->process(&no_input.data), kResultOk);
  for (size_t c = 0; c < silent.size(); ++c) {
    EXPECT_EQ(silent[c], std::vector<float>(256, 0.0f)) << c;
  }
}

// Ardour passes one scratch buffer for every channel of an output bus it keeps
// inactive (the aux bus under strict I/O). The channels of the other buses come
// out as they would with every bus there, and the shared buffer holds one
// channel of its bus, not a mixture; at 64 bits, where the host's arrays reach
// the effect itself.
TEST_P(ClassProcessTest, ABusWhoseChannelsShareOneBufferLeavesTheOthersAlone) {
  const std::vector<int32_t> in_buses = effect_->BusChannels(kInput);
  const std::vector<int32_t> out_buses = effect_->BusChannels(kOutput);
  std::vector<std::unique_ptr<Vst3TestEffect>> instances;
  for (size_t i = 0; i <= out_buses.size(); ++i) {
    instances.push_back(NewEffect());
    instances.back()->Initialize(nullptr);
    ASSERT_EQ(instances.back()->Setup(kSample64, 512), kResultOk);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const Channels<double> inputs = Inputs<double>(effect_->ChannelCount(kInput), 512);
  Channels<double> expected;
  ASSERT_EQ(instances[0]->ProcessBuses64(inputs, expected), kResultOk);
  std::vector<double*> in;
  for (const std::vector<double>& channel : inputs) in.push_back(const_cast<double*>(channel.data()));
  for (size_t shared = 0; shared < out_buses.size(); ++shared) {
    if (out_buses[shared] < 2) continue;
    Channels<double> got(expected.size(), std::vector<double>(512, 7.0));
    std::vector<double*> out;
    int first = 0;
    for (size_t b = 0; b < out_buses.size(); ++b) {
      if (b < shared) first += out_buses[b];
      for (int32_t c = 0; c < out_buses[b]; ++c) {
        out.push_back(got[b == shared ? static_cast<size_t>(first) : out.size()].data());
      }
    }
    BusBlock<double> block(in_buses, in.data(), out_buses, out.data(), 512);
    ASSERT_EQ(instances[1 + shared]->processor->process(&block.data), kResultOk);
    int channel = 0;
    for (size_t b = 0; b < out_buses.size(); ++b) {
      for (int32_t c = 0; c < out_buses[b]; ++c, ++channel) {
        if (b == shared && c > 0) continue;  // its buffer is the bus's first channel's
        EXPECT_EQ(got[static_cast<size_t>(channel)], expected[static_cast<size_t>(channel)])
            << "bus " << shared << " shared, channel " << channel;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryClass, ClassProcessTest, ::testing::ValuesIn(ModuleClasses()),
                         ClassCaseName);

}  // namespace
}  // namespace vst3test

// Processing through the module: the split, sample-accurate parameter events,
// bypass, and the buffer layouts hosts really pass; the host's ports bus by bus
// onto each plug-in's channels.
#include <cfloat>
#include <cmath>
#include <random>
#include <tuple>
#include <vector>

#include "tests/clap/ClapFixture.h"

namespace clap_test {
namespace {

using testhost::ClapInstance;
using testhost::EventList;

std::vector<double> Signal(std::size_t frames, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> noise(-1.0, 1.0);
  std::vector<double> x(frames);
  // Noise bursts with silence between them: the splitter has onsets to find.
  for (std::size_t k = 0; k < frames; ++k) x[k] = (k / 300) % 2 == 0 ? noise(random) : 0.0;
  return x;
}

struct Outputs {
  std::vector<double> transient, sustain;
};

// Runs `input` through `instance` in blocks of `block` frames, with `events`
// (times relative to the whole run) delivered in the block they fall in.
Outputs RunBlocks(ClapInstance& instance, const std::vector<double>& input, std::uint32_t block,
            const std::vector<std::tuple<std::uint32_t, clap::Id, double>>& events = {}) {
  Outputs out{std::vector<double>(input.size()), std::vector<double>(input.size())};
  for (std::uint32_t start = 0; start < input.size(); start += block) {
    const std::uint32_t frames = std::min<std::uint32_t>(block, input.size() - start);
    EventList list;
    for (auto [time, id, value] : events) {
      if (time >= start && time < start + frames) list.ParamValue(id, value, time - start);
    }
    EXPECT_EQ(instance.Process(input.data() + start, out.transient.data() + start,
                               out.sustain.data() + start, frames, &list),
              clap::status::kContinue);
  }
  return out;
}

TEST_F(ClapInstanceTest, OutputsAddUpToTheInputIn64And32Bits) {
  const std::vector<double> input = Signal(4096, 1);
  const Outputs out = RunBlocks(In(), input, 512);
  double transient_energy = 0.0;
  for (std::size_t k = 0; k < input.size(); ++k) {
    ASSERT_NEAR(out.transient[k] + out.sustain[k], input[k], 1e-12 * std::fabs(input[k]) + DBL_MIN);
    transient_energy += out.transient[k] * out.transient[k];
  }
  EXPECT_GT(transient_energy, 0.0);  // the onsets reach the transient output

  std::vector<float> in32(input.begin(), input.end()), t32(4096), s32(4096);
  ASSERT_EQ(In().Process(in32.data(), t32.data(), s32.data(), 4096), clap::status::kContinue);
  for (std::size_t k = 0; k < in32.size(); ++k) {
    ASSERT_NEAR(double(t32[k]) + s32[k], in32[k], 1e-6 * std::fabs(in32[k]) + FLT_MIN);
  }
}

// A step in a parameter at frame k of a block: the output is the same up to k
// and differs from k on, and equals running the two pieces as blocks of their own.
TEST(ClapAutomation, StepAtFrameKChangesTheOutputFromKOn) {
  const std::vector<double> input = Signal(2048, 2);
  for (auto [id, value] : {std::pair<clap::Id, double>{kThresholdId, -55.0}, {kAttackId, 2.0}}) {
    for (std::uint32_t k : {1u, 500u, 900u}) {
      SCOPED_TRACE(testing::Message() << "id " << id << " at " << k);
      ClapInstance steady(Module()), stepped(Module()), pieces(Module());
      for (ClapInstance* i : {&steady, &stepped, &pieces}) ASSERT_TRUE(i->Activate(48000, 1, 1024));
      ASSERT_TRUE(testhost::WaitForBackgroundWork());
      const Outputs a = RunBlocks(steady, input, 1024);
      const Outputs b = RunBlocks(stepped, input, 1024, {{1024 + k, id, value}});
      // The same block cut at k, the event at the start of the second piece.
      RunBlocks(pieces, std::vector<double>(input.begin(), input.begin() + 1024), 1024);
      const Outputs c1 =
          RunBlocks(pieces, std::vector<double>(input.begin() + 1024, input.begin() + 1024 + k), k);
      EventList list;
      list.ParamValue(id, value, 0);
      std::vector<double> t(1024 - k), s(1024 - k);
      ASSERT_EQ(pieces.Process(input.data() + 1024 + k, t.data(), s.data(), 1024 - k, &list),
                clap::status::kContinue);
      for (std::uint32_t f = 0; f < 1024 + k; ++f) {
        ASSERT_EQ(b.transient[f], a.transient[f]) << "before the step, frame " << f;
      }
      bool changed = false;
      for (std::uint32_t f = 1024 + k; f < 2048; ++f) changed |= b.transient[f] != a.transient[f];
      EXPECT_TRUE(changed);
      for (std::uint32_t f = 0; f < k; ++f) ASSERT_EQ(b.transient[1024 + f], c1.transient[f]);
      for (std::uint32_t f = 0; f < 1024 - k; ++f) {
        ASSERT_EQ(b.transient[1024 + k + f], t[f]) << f;
        ASSERT_EQ(b.sustain[1024 + k + f], s[f]) << f;
      }
    }
  }
}

TEST_F(ClapInstanceTest, EventsOutsideTheRangeAreClampedAndNaNIgnored) {
  EventList events;
  events.ParamValue(kThresholdId, 1e9);
  events.ParamValue(kPowerId, -5.0);
  events.ParamValue(kSlopeId, std::nan(""));
  events.ParamValue(kBypassId, 7.0, 3);
  events.ParamValue(4242, 1.0, 4);  // no such parameter
  In().Flush(&events);
  EXPECT_EQ(In().Value(kThresholdId), -20.0);
  EXPECT_EQ(In().Value(kPowerId), 0.0);
  EXPECT_EQ(In().Value(kSlopeId), 2.0);
  EXPECT_EQ(In().Value(kBypassId), 1.0);
}

TEST_F(ClapInstanceTest, FlushWhileInactiveAppliesEvents) {
  In().Deactivate();
  EventList events;
  events.ParamValue(kThresholdId, -44.0, 99999);
  In().Flush(&events);
  EXPECT_EQ(In().Value(kThresholdId), -44.0);
}

// The order Qtractor calls in: activate (512 to 1024 frames), an empty flush on
// the audio thread before processing starts, start, then 512-frame blocks with a
// transport; one 32-bit input buffer of one channel and one output of two.
TEST(ClapQtractorOrder, FlushBeforeStartThenBlocks) {
  ClapInstance instance(Module());
  const clap::Plugin* p = instance.Plugin();
  ASSERT_TRUE(p->activate(p, 48000.0, 512, 1024));
  instance.Flush(nullptr);
  ASSERT_TRUE(p->start_processing(p));
  const std::vector<double> signal = Signal(512, 7);
  std::vector<float> in(signal.begin(), signal.end()), t(512), s(512);
  testhost::MonoInStereoOut<float> buffers(in.data(), t.data(), s.data());
  EventList none;
  testhost::EventRecorder recorder;
  clap::EventTransport transport{};
  transport.header = {sizeof transport, 0, clap::kCoreEventSpace, clap::event::kTransport, 0};
  transport.tempo = 120.0;
  for (int b = 0; b < 4; ++b) {
    clap::Process process = buffers.Block(512, none.List(), recorder.List(), 512 * b);
    process.transport = &transport;
    ASSERT_EQ(instance.ProcessRaw(process), clap::status::kContinue);
    for (int k = 0; k < 512; ++k) ASSERT_NEAR(double(t[k]) + s[k], in[k], 1e-6 + 1e-6 * std::fabs(in[k]));
  }
  p->stop_processing(p);
  p->deactivate(p);
}

// ---- Every plug-in: the host's ports onto the plug-in's channels ----

class ClapRouting : public ClapPluginTest {
 protected:
  int Inputs() const { return In().Ports().InputChannels(); }
  int Outputs() const { return In().Ports().OutputChannels(); }
  // A different signal on every input channel, in 64 and 32 bits (exact in both).
  template <typename Sample>
  Channels<Sample> Signals(std::size_t frames, Sample fill = Sample(0)) const {
    Channels<Sample> ch(Inputs(), Outputs(), frames, fill);
    for (int c = 0; c < Inputs(); ++c) {
      const std::vector<double> x = Signal(frames, 10 + static_cast<std::uint32_t>(c));
      for (std::size_t k = 0; k < frames; ++k) ch.in[c][k] = static_cast<Sample>(static_cast<float>(x[k]));
    }
    return ch;
  }
  void Bypass(testhost::ClapInstance& instance) {
    EventList events;
    events.ParamValue(kBypassId, 1.0);
    instance.Flush(&events);
  }
  // Fresh instances, one with separate buffers and one with the inputs' memory
  // given as the main output's channels: the same output.
  template <typename Sample>
  void InPlace() {
    SCOPED_TRACE(sizeof(Sample) * 8);
    const std::unique_ptr<testhost::ClapInstance> apart = Another(), in_place = Another();
    for (auto* instance : {apart.get(), in_place.get()}) ASSERT_TRUE(instance->Activate(48000.0, 1, 4096));
    ASSERT_TRUE(testhost::WaitForBackgroundWork());
    constexpr std::uint32_t kFrames = 1500;
    Channels<Sample> expected = Signals<Sample>(kFrames);
    Render(*apart, expected, 512);
    const int shared = std::min(Inputs(), static_cast<int>(In().Ports().outputs[0]));
    Channels<Sample> ch = Signals<Sample>(kFrames);
    for (std::size_t start = 0; start < kFrames; start += 512) {
      const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(512, kFrames - start));
      std::vector<Sample*> out = ch.OutPointers(start);
      for (int c = 0; c < shared; ++c) out[c] = ch.in[c].data() + start;
      ASSERT_EQ(in_place->Process(ch.InPointers(start).data(), out.data(), n), clap::status::kContinue);
    }
    for (int c = 0; c < Outputs(); ++c) {
      EXPECT_EQ(c < shared ? ch.in[c] : ch.out[c], expected.out[c]) << c;
    }
  }
  // The outputs of `instance` for the whole of `ch` in blocks of `block`.
  template <typename Sample>
  static void Render(testhost::ClapInstance& instance, Channels<Sample>& ch, std::uint32_t block) {
    const std::size_t frames = ch.in.empty() ? ch.out[0].size() : ch.in[0].size();
    for (std::size_t start = 0; start < frames; start += block) {
      const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(block, frames - start));
      ASSERT_EQ(instance.Process(ch.InPointers(start).data(), ch.OutPointers(start).data(), n),
                clap::status::kContinue);
    }
  }
};

// Bypassed, each input channel leaves on the output channel of its number and
// the others are silent, from the bypass event's frame on: the host's ports
// reach the plug-in's channels bus by bus, left before right, in both sample sizes.
TEST_P(ClapRouting, BypassedEachInputReachesTheOutputOfItsNumberFromTheEventsFrame) {
  Channels<double> wide = Signals<double>(700, 9.0);
  EventList events;
  events.ParamValue(kBypassId, 1.0, 100);
  ASSERT_EQ(In().Process(wide.InPointers().data(), wide.OutPointers().data(), 700, &events),
            clap::status::kContinue);
  EXPECT_EQ(In().Value(kBypassId), 1.0);
  Channels<float> narrow = Signals<float>(700, 9.0f);
  Render(In(), narrow, 256);
  for (int c = 0; c < Outputs(); ++c) {
    SCOPED_TRACE(c);
    for (std::size_t k = 0; k < 700; ++k) {
      const double expected = c < Inputs() ? wide.in[c][k] : 0.0;
      if (k >= 100) {
        ASSERT_EQ(wide.out[c][k], expected) << k;
      }
      ASSERT_EQ(narrow.out[c][k], static_cast<float>(expected)) << k;
    }
  }
}

// Hosts that pass fewer ports or channels than declared, or more: only the main
// ports (as Qtractor does), a port one channel short, no input at all, and a
// port with a channel beyond the plug-in's. What the host passes is written
// (extra channels silenced); nothing else is touched.
TEST_P(ClapRouting, ReadsAndWritesOnlyWhatTheHostPasses) {
  Bypass(In());
  constexpr std::uint32_t kFrames = 300;
  Channels<float> ch = Signals<float>(kFrames + 8, 9.0f);
  for (auto& channel : ch.in) std::fill(channel.begin() + kFrames, channel.end(), 9.0f);
  testhost::PortBuffers<float> buffers(In().Ports());
  buffers.Point(ch.InPointers().data(), ch.OutPointers().data());
  EventList none;
  clap::Process process = buffers.Block(kFrames, none.List(), nullptr);
  testhost::EventRecorder recorder;
  process.out_events = recorder.List();
  const std::uint32_t main_out = In().Ports().outputs[0];

  process.audio_inputs_count = 1;
  process.audio_outputs_count = 1;  // the main ports only
  ASSERT_EQ(In().ProcessRaw(process), clap::status::kContinue);
  for (int c = 0; c < Outputs(); ++c) {
    const bool passed = static_cast<std::uint32_t>(c) < main_out;
    EXPECT_EQ(ch.out[c][0], passed ? (c < Inputs() ? ch.in[c][0] : 0.0f) : 9.0f) << c;
    EXPECT_EQ(ch.out[c][kFrames], 9.0f) << c;
  }

  for (auto& channel : ch.out) std::fill(channel.begin(), channel.end(), 9.0f);
  process.audio_outputs_count = static_cast<std::uint32_t>(buffers.outputs.size());
  buffers.outputs[0].channel_count = main_out - 1;  // the main output one channel short
  ASSERT_EQ(In().ProcessRaw(process), clap::status::kContinue);
  EXPECT_EQ(ch.out[main_out - 1][0], 9.0f);
  if (main_out > 1) {
    EXPECT_EQ(ch.out[0][0], ch.in[0][0]);
  }
  buffers.outputs[0].channel_count = main_out;

  process.audio_inputs_count = 0;  // no input: silence in, silence out
  ASSERT_EQ(In().ProcessRaw(process), clap::status::kContinue);
  for (int c = 0; c < Outputs(); ++c) {
    for (std::uint32_t k = 0; k < kFrames; ++k) ASSERT_EQ(ch.out[c][k], 0.0f) << c << " " << k;
    EXPECT_EQ(ch.out[c][kFrames], 9.0f);
  }

  // One channel more on the last port: the host's own memory, silenced.
  std::vector<float> extra(kFrames + 8, 9.0f);
  std::vector<float*> last(buffers.outputs.back().data32,
                           buffers.outputs.back().data32 + buffers.outputs.back().channel_count);
  last.push_back(extra.data());
  clap::AudioBuffer& port = buffers.outputs.back();
  port.data32 = last.data();
  port.channel_count = static_cast<std::uint32_t>(last.size());
  process.audio_inputs_count = 1;
  ASSERT_EQ(In().ProcessRaw(process), clap::status::kContinue);
  for (std::uint32_t k = 0; k < kFrames; ++k) ASSERT_EQ(extra[k], 0.0f) << k;
  EXPECT_EQ(extra[kFrames], 9.0f);
  EXPECT_EQ(port.constant_mask, 0u);

  process.audio_outputs_count = 0;  // no output at all: events still apply
  EventList events;
  events.ParamValue(kThresholdId, -33.0, 5);
  process.in_events = events.List();
  ASSERT_EQ(In().ProcessRaw(process), clap::status::kContinue);
  EXPECT_EQ(In().Value(kThresholdId), -33.0);
  process.audio_outputs = nullptr;
  process.audio_inputs = nullptr;
  EXPECT_EQ(In().ProcessRaw(process), clap::status::kContinue);
}

// Ports in different sample sizes in one block (32-bit inputs; the main output
// in 64 bits, the others in 32): the same output as a host that passes 64 bits
// throughout, the 32-bit ports rounded once.
TEST_P(ClapRouting, PortsInOtherSampleSizesAreConverted) {
  const std::unique_ptr<testhost::ClapInstance> reference = Another();
  ASSERT_TRUE(reference->Activate(48000.0, 1, 4096));
  ASSERT_TRUE(testhost::WaitForBackgroundWork());
  constexpr std::uint32_t kFrames = 1000;
  Channels<double> wide = Signals<double>(kFrames);
  Render(*reference, wide, kFrames);

  Channels<float> narrow = Signals<float>(kFrames);
  Channels<double> main = Signals<double>(kFrames);
  testhost::PortBuffers<float> buffers32(In().Ports());
  testhost::PortBuffers<double> buffers64(In().Ports());
  buffers32.Point(narrow.InPointers().data(), narrow.OutPointers().data());
  buffers64.Point(main.InPointers().data(), main.OutPointers().data());
  std::vector<clap::AudioBuffer> outputs = buffers32.outputs;
  outputs[0] = buffers64.outputs[0];
  EventList none;
  testhost::EventRecorder recorder;
  clap::Process process = buffers32.Block(kFrames, none.List(), recorder.List());
  process.audio_outputs = outputs.data();
  ASSERT_EQ(In().ProcessRaw(process), clap::status::kContinue);
  const std::uint32_t main_out = In().Ports().outputs[0];
  for (int c = 0; c < Outputs(); ++c) {
    SCOPED_TRACE(c);
    for (std::uint32_t k = 0; k < kFrames; ++k) {
      if (static_cast<std::uint32_t>(c) < main_out) {
        ASSERT_EQ(main.out[c][k], wide.out[c][k]) << k;
      } else {
        ASSERT_EQ(narrow.out[c][k], static_cast<float>(wide.out[c][k])) << k;
      }
    }
  }
}

// A host that processes in place, passing the input's memory as the main
// output's (as the in-place pair invites, and as some hosts do unasked): the
// same output as separate buffers, in both sample sizes.
TEST_P(ClapRouting, InPlaceBuffersGiveTheSameOutput) {
  InPlace<double>();
  InPlace<float>();
}

// A fresh instance processes with its parameters' defaults in effect (the
// module tells the effect nothing when it opens): the same output as one that
// was sent every default as an event first.
TEST_P(ClapRouting, DefaultsAreInEffectFromTheFirstBlock) {
  const std::unique_ptr<testhost::ClapInstance> fresh = Another(), told = Another();
  EventList defaults;
  for (const clap::ParamInfo& info : told->Infos()) defaults.ParamValue(info.id, info.default_value);
  told->Flush(&defaults);
  for (auto* instance : {fresh.get(), told.get()}) ASSERT_TRUE(instance->Activate(44100, 1, 512));
  ASSERT_TRUE(testhost::WaitForBackgroundWork());
  Channels<double> a = Signals<double>(4096), b = Signals<double>(4096);
  Render(*fresh, a, 512);
  Render(*told, b, 512);
  EXPECT_EQ(a.out, b.out);
}

CLAP_FOR_EVERY_PLUGIN(ClapRouting);

}  // namespace
}  // namespace clap_test

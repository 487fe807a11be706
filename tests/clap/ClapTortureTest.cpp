// Careless and busy hosts through the CLAP module: random rates and block sizes,
// both sample sizes, parameter events of every kind at random frames (out of
// range, not numbers, other namespaces, unknown ids, bypass), reset, stop and
// start, reactivation, state round trips, and garbage or chunked state loads.
// Over every plug-in of the module. After every block, the torture suites'
// checks (TortureSupport.h): each output finite and not subnormal, and a
// splitter's parts adding up to their input (bypassed too), a shaper's output
// bounded by it.
#include <atomic>
#include <cfloat>
#include <cmath>
#include <random>
#include <thread>

#include "tests/clap/ClapFixture.h"
#include "tests/hosts/clap/ClapPresetCrawl.h"
#include "tests/torture/TortureSupport.h"

namespace clap_test {
namespace {

using testhost::ClapInstance;
using testhost::EventList;

// Events a careless host sends, sorted by time within `frames`.
void CarelessEvents(std::mt19937& random, const std::vector<clap::ParamInfo>& infos,
                    std::uint32_t frames, EventList& events) {
  const int count = std::uniform_int_distribution<int>(0, 6)(random);
  for (int e = 0; e < count; ++e) {
    const clap::ParamInfo& info = infos[random() % infos.size()];
    const std::uint32_t time = std::uniform_int_distribution<std::uint32_t>(0, frames + 3)(random);
    const double span = info.max_value - info.min_value;
    double value = info.min_value + std::uniform_real_distribution<double>(-0.2, 1.2)(random) * span;
    switch (random() % 10) {
      case 0: value = std::nan(""); break;
      case 1: value = random() % 2 ? 1e308 : -1e308; break;
      case 2: events.ParamValue(info.id, value, time, 0xb33f); continue;
      case 3: events.ParamValue(0xdead, value, time); continue;
      default: break;
    }
    events.ParamValue(info.id, value, time);
  }
}

// One block of `frames` through `effect` with `events`: the outputs checked.
template <typename Sample>
void CheckedProcess(torture::ClapEffect& effect, std::vector<std::vector<Sample>>& in,
                    std::vector<std::vector<Sample>>& out, int frames, const EventList& events,
                    const char* what, int block) {
  std::vector<const Sample*> ins;
  std::vector<Sample*> outs;
  for (auto& channel : in) ins.push_back(channel.data());
  for (auto& channel : out) outs.push_back(channel.data());
  ASSERT_EQ(effect.Instance().Process(ins.data(), outs.data(), static_cast<std::uint32_t>(frames), &events),
            clap::status::kContinue);
  const std::vector<double> no_bias(out.size(), 0.0);
  const torture::BadSample bad =
      torture::FirstBadSample(effect, ins.data(), outs.data(), frames, sizeof(Sample) == 4, no_bias);
  ASSERT_EQ(bad.frame, -1) << what << " block " << block << " of " << frames << ": channel "
                           << bad.channel;
}

class ClapTorture : public ::testing::TestWithParam<const plug::PluginDescription*> {};

TEST_P(ClapTorture, CarelessHostSession) {
  std::mt19937 random(20261222);
  torture::ClapEffect effect(Module(), *GetParam());
  ClapInstance& in = effect.Instance();
  const std::vector<clap::ParamInfo> infos = in.Infos();
  const std::size_t state_bytes = in.SaveState().size();
  torture::SignalSource source(7);
  const auto inputs = static_cast<std::size_t>(effect.Inputs());
  const auto outputs = static_cast<std::size_t>(effect.Outputs());
  std::vector<std::vector<double>> x(inputs, std::vector<double>(8192)), o(outputs, x[0]);
  std::vector<std::vector<float>> fx(inputs, std::vector<float>(8192)), fo(outputs, fx[0]);
  effect.Setup(48000.0, 8192, true);
  for (int block = 0; block < 1500; ++block) {
    switch (random() % 60) {
      case 0: effect.Setup(torture::RandomRate(random), 8192, true); break;
      case 1: in.Plugin()->reset(in.Plugin()); break;
      case 2:
        in.Plugin()->stop_processing(in.Plugin());
        ASSERT_TRUE(in.Plugin()->start_processing(in.Plugin()));
        break;
      case 3: {
        const std::vector<std::uint8_t> state = in.SaveState(random() % 30 + 1);
        ASSERT_EQ(state.size(), state_bytes);
        ASSERT_TRUE(in.LoadState(state, random() % 20 + 1));
        ASSERT_EQ(in.SaveState(), state);
        break;
      }
      case 4: {
        const std::vector<std::uint8_t> before = in.SaveState();
        std::vector<std::uint8_t> junk(random() % 200);
        for (auto& b : junk) b = static_cast<std::uint8_t>(random());
        if (junk.size() == 68) junk[64] = 2;  // never a valid flag of the parameter block
        if (junk.size() >= 4) junk[0] = 'b';  // never the codec's magic
        ASSERT_FALSE(in.LoadState(junk, random() % 9 + 1));
        ASSERT_EQ(in.SaveState(), before);
        break;
      }
      default: break;
    }
    const int frames = torture::RandomBlockSize(random);
    EventList events;
    CarelessEvents(random, infos, static_cast<std::uint32_t>(frames), events);
    for (auto& channel : x) source.Fill(channel.data(), frames);
    if (random() % 2) {
      CheckedProcess(effect, x, o, frames, events, "64-bit", block);
    } else {
      for (std::size_t c = 0; c < inputs; ++c) {
        for (int k = 0; k < frames; ++k) fx[c][k] = static_cast<float>(x[c][k]);
      }
      CheckedProcess(effect, fx, fo, frames, events, "32-bit", block);
    }
    if (HasFatalFailure()) return;
    for (const clap::ParamInfo& info : infos) {
      const double v = in.Value(info.id);
      ASSERT_TRUE(v >= info.min_value && v <= info.max_value) << info.name << " " << v;
    }
  }
}

// The main thread reads values and texts, saves and loads state and loads
// factory presets while the audio thread processes blocks with events: every
// answer stays sane and the audio stays right (ThreadSanitizer runs this).
TEST_P(ClapTorture, MainThreadCallsWhileProcessing) {
  torture::ClapEffect effect(Module(), *GetParam());
  ClapInstance& in = effect.Instance();
  ASSERT_TRUE(in.Activate(48000.0, 1, 256));
  const std::vector<clap::ParamInfo> infos = in.Infos();
  std::atomic<bool> stop{false};
  std::atomic<int> bad_blocks{0};
  std::thread audio([&] {
    std::mt19937 random(3);
    torture::SignalSource source(5);
    std::vector<std::vector<double>> x(static_cast<std::size_t>(effect.Inputs()), std::vector<double>(256));
    std::vector<std::vector<double>> o(static_cast<std::size_t>(effect.Outputs()), std::vector<double>(256));
    std::vector<const double*> ins;
    std::vector<double*> outs;
    for (auto& channel : x) ins.push_back(channel.data());
    for (auto& channel : o) outs.push_back(channel.data());
    const std::vector<double> no_bias(o.size(), 0.0);
    while (!stop.load()) {
      EventList events;
      CarelessEvents(random, infos, 256, events);
      for (auto& channel : x) source.Fill(channel.data(), 256);
      in.Process(ins.data(), outs.data(), 256, &events);
      if (torture::FirstBadSample(effect, ins.data(), outs.data(), 256, false, no_bias).frame >= 0) {
        ++bad_blocks;
      }
    }
  });
  const std::vector<std::uint8_t> state = in.SaveState();
  const std::vector<std::string> keys = testhost::LoadKeysOf(Module(), GetParam()->identity.clap_id);
  ASSERT_FALSE(keys.empty());
  for (int round = 0; round < 300; ++round) {
    EXPECT_TRUE(in.LoadPreset(keys[static_cast<std::size_t>(round) % keys.size()].c_str()));
    for (const clap::ParamInfo& info : infos) {
      const double v = in.Value(info.id);
      EXPECT_TRUE(v >= info.min_value && v <= info.max_value);
      EXPECT_FALSE(in.Text(info.id, v).empty());
    }
    EXPECT_EQ(in.SaveState().size(), state.size());
    EXPECT_TRUE(in.LoadState(state, 7));
  }
  stop.store(true);
  audio.join();
  EXPECT_EQ(bad_blocks.load(), 0);
}

CLAP_FOR_EVERY_PLUGIN(ClapTorture);

}  // namespace
}  // namespace clap_test

// Careless and busy hosts through the CLAP module: random rates and block sizes,
// both sample sizes, parameter events of every kind at random frames (out of
// range, not numbers, other namespaces, unknown ids, bypass), reset, stop and
// start, reactivation, state round trips, and garbage or chunked state loads.
// After every block: each output finite and not subnormal, and the two outputs
// adding up to the input (bypassed too: the input, and silence).
#include <atomic>
#include <cfloat>
#include <cmath>
#include <random>
#include <thread>

#include "effect/BrindleDescription.h"
#include "tests/clap/ClapFixture.h"
#include "tests/torture/TortureSupport.h"

namespace clap_test {
namespace {

using testhost::ClapInstance;
using testhost::EventList;

template <typename Sample>
int FirstBadSample(const Sample* in, const Sample* o0, const Sample* o1, int frames,
                   double tolerance) {
  for (int k = 0; k < frames; ++k) {
    if (!std::isfinite(o0[k]) || !std::isfinite(o1[k])) return k;
    if (std::fpclassify(o0[k]) == FP_SUBNORMAL || std::fpclassify(o1[k]) == FP_SUBNORMAL) return k;
    const double sum = static_cast<double>(o0[k]) + static_cast<double>(o1[k]);
    const double relative = sizeof(Sample) == 4 ? 1e-6 : 1e-12;
    if (std::fabs(sum - in[k]) > relative * std::fabs(in[k]) + tolerance) return k;
  }
  return -1;
}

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

TEST(ClapTorture, CarelessHostSession) {
  std::mt19937 random(20261222);
  torture::ClapEffect effect(Module(), kBrindleDescription);
  ClapInstance& in = effect.Instance();
  const std::vector<clap::ParamInfo> infos = in.Infos();
  torture::SignalSource source(7);
  std::vector<double> x(8192), o0(8192), o1(8192);
  std::vector<float> fx(8192), f0(8192), f1(8192);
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
        ASSERT_EQ(state.size(), 68u);
        ASSERT_TRUE(in.LoadState(state, random() % 20 + 1));
        ASSERT_EQ(in.SaveState(), state);
        break;
      }
      case 4: {
        const std::vector<std::uint8_t> before = in.SaveState();
        std::vector<std::uint8_t> junk(random() % 200);
        for (auto& b : junk) b = static_cast<std::uint8_t>(random());
        if (junk.size() == 68) junk[64] = 2;  // never a valid flag
        ASSERT_FALSE(in.LoadState(junk, random() % 9 + 1));
        ASSERT_EQ(in.SaveState(), before);
        break;
      }
      default: break;
    }
    const int frames = torture::RandomBlockSize(random);
    EventList events;
    CarelessEvents(random, infos, static_cast<std::uint32_t>(frames), events);
    source.Fill(x.data(), frames);
    if (random() % 2) {
      ASSERT_EQ(in.Process(x.data(), o0.data(), o1.data(), frames, &events), clap::status::kContinue);
      const int bad = FirstBadSample(x.data(), o0.data(), o1.data(), frames, DBL_MIN);
      ASSERT_EQ(bad, -1) << "64-bit block " << block << " of " << frames << ": " << x[bad] << " -> "
                         << o0[bad] << " + " << o1[bad];
    } else {
      for (int k = 0; k < frames; ++k) fx[k] = static_cast<float>(x[k]);
      ASSERT_EQ(in.Process(fx.data(), f0.data(), f1.data(), frames, &events), clap::status::kContinue);
      const int bad = FirstBadSample(fx.data(), f0.data(), f1.data(), frames, FLT_MIN);
      ASSERT_EQ(bad, -1) << "32-bit block " << block << " of " << frames << ": " << fx[bad] << " -> "
                         << f0[bad] << " + " << f1[bad];
    }
    for (const clap::ParamInfo& info : infos) {
      const double v = in.Value(info.id);
      ASSERT_TRUE(v >= info.min_value && v <= info.max_value) << info.name << " " << v;
    }
  }
}

// The main thread reads values and texts, saves and loads state while the audio
// thread processes blocks with events: every answer stays sane and the audio
// stays right (ThreadSanitizer runs this).
TEST(ClapConcurrency, MainThreadCallsWhileProcessing) {
  ClapInstance in(Module());
  ASSERT_TRUE(in.Activate(48000.0, 1, 256));
  const std::vector<clap::ParamInfo> infos = in.Infos();
  std::atomic<bool> stop{false};
  std::atomic<int> bad_blocks{0};
  std::thread audio([&] {
    std::mt19937 random(3);
    torture::SignalSource source(5);
    std::vector<double> x(256), o0(256), o1(256);
    while (!stop.load()) {
      EventList events;
      CarelessEvents(random, infos, 256, events);
      source.Fill(x.data(), 256);
      in.Process(x.data(), o0.data(), o1.data(), 256, &events);
      if (FirstBadSample(x.data(), o0.data(), o1.data(), 256, DBL_MIN) >= 0) ++bad_blocks;
    }
  });
  const std::vector<std::uint8_t> state = in.SaveState();
  for (int round = 0; round < 300; ++round) {
    for (const clap::ParamInfo& info : infos) {
      const double v = in.Value(info.id);
      EXPECT_TRUE(v >= info.min_value && v <= info.max_value);
      EXPECT_FALSE(in.Text(info.id, v).empty());
    }
    EXPECT_EQ(in.SaveState().size(), 68u);
    EXPECT_TRUE(in.LoadState(state, 7));
  }
  stop.store(true);
  audio.join();
  EXPECT_EQ(bad_blocks.load(), 0);
}

}  // namespace
}  // namespace clap_test

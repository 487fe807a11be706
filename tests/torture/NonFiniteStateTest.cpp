// Stored state holding a value that is not a finite number, through every
// format's test host and every plug-in: each entry that takes stored state
// refuses it with its format's failure answer and changes nothing, in every
// stored layout the format takes, whichever value is damaged. A host then keeps
// what it stored itself (Ardour does; tests/vst3/ArdourNonFiniteChunkTest.cpp).
// LV2 keeps its settings in the control ports, whose values that are not finite
// the plug-in ignores (tests/lv2/Lv2ProcessTest.cpp).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "framework/plug/ParameterCodec.h"
#include "tests/hosts/HostedEffect.h"
#include "tests/hosts/clap/ClapHostedEffect.h"
#include "tests/hosts/vst2/Vst2HostedEffect.h"
#include "tests/hosts/vst3/Vst3HostedEffect.h"

namespace torture {
namespace {

using Bytes = std::vector<uint8_t>;

struct NonFinite {
  const char* name;
  double value;
};
const NonFinite kNonFinite[] = {
    {"NaN", std::numeric_limits<double>::quiet_NaN()},
    {"+Inf", std::numeric_limits<double>::infinity()},
    {"-Inf", -std::numeric_limits<double>::infinity()},
};

uint32_t Uint32At(const Bytes& bytes, size_t at) {
  return static_cast<uint32_t>(bytes[at]) | (static_cast<uint32_t>(bytes[at + 1]) << 8) |
         (static_cast<uint32_t>(bytes[at + 2]) << 16) | (static_cast<uint32_t>(bytes[at + 3]) << 24);
}

void PutDoubleAt(Bytes& bytes, size_t at, double value) {
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  for (int i = 0; i < 8; ++i) bytes[at + i] = static_cast<uint8_t>(bits >> (8 * i));
}

// The offsets of the stored values of the parameters' values at `at`: a block of
// `parameters` doubles, or a codec state (every pair, the bypass pair too).
// Answers the position after them.
size_t ValuesAt(const Bytes& bytes, size_t at, bool codec, int parameters, std::vector<size_t>& offsets) {
  if (!codec) {
    for (int i = 0; i < parameters; ++i) offsets.push_back(at + 8 * static_cast<size_t>(i));
    return at + 8 * static_cast<size_t>(parameters);
  }
  const uint32_t count = Uint32At(bytes, at + 8);
  for (uint32_t k = 0; k < count; ++k)
    offsets.push_back(at + plug::codec::kHeaderBytes + plug::codec::kPairBytes * k + 4);
  return at + plug::codec::kHeaderBytes + plug::codec::kPairBytes * count;
}

// A VST2 bank chunk's values (host/vst2/Vst2Programs.h): the header (and the
// current program, with the codec), then every slot record.
std::vector<size_t> BankValueOffsets(const Bytes& bank, bool codec, int parameters) {
  std::vector<size_t> offsets;
  size_t at = 8 + (codec ? 4 : 0);
  while (at + 5 <= bank.size()) {
    at += 4 + Uint32At(bank, at);
    const bool initialised = bank[at++] != 0;
    if (initialised) at = ValuesAt(bank, at, codec, parameters, offsets);
  }
  return offsets;
}

// One stored layout a format's entry takes: its bytes, where its values are,
// the entry that restores it (true when it answered success) and what shows
// whether anything changed.
struct Layout {
  std::string name;
  Bytes state;
  std::vector<size_t> value_offsets;
  std::function<bool(const Bytes&)> restore;
  std::function<Bytes()> everything;
};

class NonFiniteState : public ::testing::TestWithParam<HostedPlugin> {
 protected:
  void SetUp() override {
    effect_ = MakeEffect(GetParam());
    effect_->Setup(44100, 512, true);
    // Every parameter away from its default, applied by a block.
    for (int i = 0; i < effect_->ParameterCount(); ++i) effect_->Automate(i, 0.2 + 0.6 * (i % 5) / 4.0);
    Process();
  }
  void Process() {
    std::vector<std::vector<double>> in(static_cast<size_t>(effect_->Inputs()), std::vector<double>(64, 0.25));
    std::vector<std::vector<double>> out(static_cast<size_t>(effect_->Outputs()), std::vector<double>(64));
    std::vector<double*> ins, outs;
    for (auto& c : in) ins.push_back(c.data());
    for (auto& c : out) outs.push_back(c.data());
    effect_->ProcessDouble(ins.data(), outs.data(), 64);
  }
  std::vector<Layout> Layouts();

  std::unique_ptr<HostedEffect> effect_;
};

std::vector<Layout> NonFiniteState::Layouts() {
  HostedEffect& effect = *effect_;
  const bool codec = effect.StateIsCodec();
  const int parameters = effect.ParameterCount();
  std::vector<Layout> layouts;
  auto saved = [&](const std::string& name, const Bytes& state, size_t header,
                   std::function<bool(const Bytes&)> restore, std::function<Bytes()> everything) {
    Layout layout{name, state, {}, std::move(restore), std::move(everything)};
    ValuesAt(state, header, codec, parameters, layout.value_offsets);
    layouts.push_back(std::move(layout));
  };
  const Bytes state = effect.SaveState();
  if (GetParam().format == Interface::kVst2) {
    testhost::Vst2Instance& in = static_cast<Vst2Effect&>(effect).Instance();
    auto everything = [&in] {
      Bytes all = in.GetChunk(/*bank=*/true);
      const Bytes program = in.GetChunk(/*bank=*/false);
      all.insert(all.end(), program.begin(), program.end());
      return all;
    };
    auto program = [&in](const Bytes& b) { return in.SetChunk(false, b) != 0; };
    auto bank = [&in](const Bytes& b) { return in.SetChunk(true, b) != 0; };
    saved("program chunk", state, effect.StateHeaderBytes(), program, everything);
    if (!codec) {
      // Chunks of builds before the header: the bare parameter block.
      saved("program chunk without header", Bytes(state.begin() + 8, state.end()), 0, program, everything);
    }
    const Bytes bank_chunk = in.GetChunk(/*bank=*/true);
    layouts.push_back({"bank chunk", bank_chunk, BankValueOffsets(bank_chunk, codec, parameters), bank,
                       everything});
  } else if (GetParam().format == Interface::kVst3) {
    testhost::Vst3Instance& in = static_cast<Vst3Effect&>(effect).Instance();
    auto everything = [&in] { return in.GetState(); };
    auto entry = [](std::function<vst3::tresult(testhost::MemoryStream&)> call) {
      return [call](const Bytes& b) {
        testhost::MemoryStream stream(b);
        const vst3::tresult answer = call(stream);
        EXPECT_TRUE(answer == vst3::kResultOk || answer == vst3::kResultFalse) << answer;
        return answer == vst3::kResultOk;
      };
    };
    saved("component setState", state, 0, entry([&in](testhost::MemoryStream& s) { return in.component->setState(&s); }),
          everything);
    saved("controller setComponentState", state, 0,
          entry([&in](testhost::MemoryStream& s) { return in.controller->setComponentState(&s); }), everything);
    saved("controller setControllerState", state, 0,
          entry([&in](testhost::MemoryStream& s) { return in.controller->setControllerState(&s); }), everything);
  } else {
    saved("state", state, 0, [&effect](const Bytes& b) { return effect.RestoreState(b); },
          [&effect] { return effect.SaveState(); });
  }
  return layouts;
}

TEST_P(NonFiniteState, EveryEntryRefusesAStoredValueThatIsNotFiniteAndChangesNothing) {
  const std::vector<Layout> layouts = Layouts();
  ASSERT_FALSE(layouts.empty());
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.name);
    ASSERT_FALSE(layout.value_offsets.empty());
    ASSERT_LE(layout.value_offsets.back() + 8, layout.state.size());
    // The layout as it is loads: the damaged copies below differ only in one value.
    ASSERT_TRUE(layout.restore(layout.state));
    const Bytes before = layout.everything();
    for (size_t offset : layout.value_offsets) {
      for (const NonFinite& bad : kNonFinite) {
        Bytes damaged = layout.state;
        PutDoubleAt(damaged, offset, bad.value);
        EXPECT_FALSE(layout.restore(damaged)) << bad.name << " at byte " << offset;
        Process();
        ASSERT_EQ(layout.everything(), before) << bad.name << " at byte " << offset;
      }
    }
  }
}

// The formats whose plug-ins take their stored state through an entry (not LV2).
std::vector<HostedPlugin> StatefulPlugins() {
  std::vector<HostedPlugin> plugins;
  for (const HostedPlugin& hosted : AllHostedPlugins())
    if (hosted.format != Interface::kLv2) plugins.push_back(hosted);
  return plugins;
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, NonFiniteState, ::testing::ValuesIn(StatefulPlugins()),
                         [](const auto& info) { return HostedName(info.param); });


}  // namespace
}  // namespace torture

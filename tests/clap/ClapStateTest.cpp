// The state in each plug-in's layout: the original's 68 bytes, the new plug-ins'
// codec state; through streams that behave badly, and contents that are not ours.
#include <cmath>
#include <algorithm>
#include <cstring>
#include <utility>

#include "tests/clap/ClapFixture.h"

namespace clap_test {
namespace {

using testhost::ClapStream;
using testhost::EventList;

// Builds the expected state by hand: eight doubles in id order, 8 bytes each, then the 32-bit
// bypass flag at offset 64, 68 bytes in all, in the machine's own byte order. At most eight values
// fit; a ninth would run over the flag and past the end.
std::vector<std::uint8_t> StateOf(const std::vector<double>& values, std::uint32_t bypass) {
  std::vector<std::uint8_t> bytes(68);
  for (std::size_t i = 0; i < values.size(); ++i) std::memcpy(&bytes[8 * i], &values[i], 8);
  std::memcpy(&bytes[64], &bypass, 4);
  return bytes;
}

const std::vector<double> kDefaults = {10.0, 10.0, 10.0, 10.0, 100.0, -30.0, 2.0, -2.0};

// A load that must answer false and change nothing: its bytes, and how many of
// them the stream gives before it errs.
struct RefusedLoad {
  const char* what;
  std::vector<std::uint8_t> bytes;
  std::size_t fail_after;
};

// Each load in pieces of 9 bytes, then no stream and one that claims to have
// read more than it was asked for: all refused, the state as it was.
void ExpectRefusedChangingNothing(testhost::ClapInstance& instance,
                                  const std::vector<RefusedLoad>& loads) {
  const std::vector<std::uint8_t> before = instance.SaveState();
  for (const RefusedLoad& load : loads) {
    ClapStream stream;
    stream.bytes = load.bytes;
    stream.max_chunk = 9;
    stream.fail_after = load.fail_after;
    const clap::InputStream in = stream.In();
    EXPECT_FALSE(instance.State().load(instance.Plugin(), &in)) << load.what;
    EXPECT_EQ(instance.SaveState(), before) << load.what;
  }
  EXPECT_FALSE(instance.State().load(instance.Plugin(), nullptr));
  clap::InputStream liar{nullptr, [](const clap::InputStream*, void*, std::uint64_t size) {
                           return static_cast<std::int64_t>(size + 1);
                         }};
  EXPECT_FALSE(instance.State().load(instance.Plugin(), &liar));
  EXPECT_EQ(instance.SaveState(), before);
}

TEST_F(ClapInstanceTest, SavesTheParameterBlockAndTheBypassFlag) {
  EXPECT_EQ(In().SaveState(), StateOf(kDefaults, 0));
  EventList events;
  events.ParamValue(kBypassId, 1.0);
  events.ParamValue(kThresholdId, -41.5);
  In().Flush(&events);
  std::vector<double> values = kDefaults;
  values[5] = -41.5;
  EXPECT_EQ(In().SaveState(), StateOf(values, 1));
}

TEST_F(ClapInstanceTest, SaveFailsOnAStreamThatRefusesOrErrs) {
  const clap::Plugin* p = In().Plugin();
  for (auto [refuse, fail_after] : {std::pair<bool, std::size_t>{true, SIZE_MAX}, {false, 10}}) {
    ClapStream stream;
    stream.refuse = refuse;
    stream.fail_after = fail_after;
    // Ten bytes in chunks of five take two writes, so the erring third still keeps within the
    // limit of four calls.
    stream.max_chunk = 5;
    const clap::OutputStream out = stream.Out();
    EXPECT_FALSE(In().State().save(p, &out));
    EXPECT_LE(stream.calls, 4);  // it gives up rather than asking again and again
  }
  EXPECT_FALSE(In().State().save(p, nullptr));
}

// Loads that must answer false and change nothing.
TEST_F(ClapInstanceTest, RefusedLoadsChangeNothing) {
  std::vector<double> changed = kDefaults;
  changed[0] = 55.0;
  const std::vector<std::uint8_t> good = StateOf(changed, 1);
  std::vector<double> not_a_number = changed, infinite = changed;
  not_a_number[3] = std::nan("");
  infinite[6] = INFINITY;
  const std::vector<RefusedLoad> cases = {
      {"empty", {}, SIZE_MAX},
      {"one byte short", std::vector<std::uint8_t>(good.begin(), good.end() - 1), SIZE_MAX},
      {"one byte long", [&] { auto b = good; b.push_back(0); return b; }(), SIZE_MAX},
      {"a bypass flag of 2", StateOf(changed, 2), SIZE_MAX},
      {"a bypass flag of 256", StateOf(changed, 256), SIZE_MAX},
      {"a value that is not a number", StateOf(not_a_number, 0), SIZE_MAX},
      {"an infinite value", StateOf(infinite, 0), SIZE_MAX},
      {"a stream that errs part-way", good, 30},
  };
  ExpectRefusedChangingNothing(In(), cases);
}

TEST_F(ClapInstanceTest, ValuesOutsideTheirRangesLoadClamped) {
  std::vector<double> wild = kDefaults;
  // Finite values are clamped, unlike the infinite one refused above: -5 becomes Power's lower
  // bound 0, and 1e300 the threshold's upper bound -20.
  wild[0] = -5.0;
  wild[5] = 1e300;
  ASSERT_TRUE(In().LoadState(StateOf(wild, 1)));
  EXPECT_EQ(In().Value(kPowerId), 0.0);
  EXPECT_EQ(In().Value(kThresholdId), -20.0);
  EXPECT_EQ(In().Value(kBypassId), 1.0);
}

// ---- The codec state of the plug-ins after the original ----

// A codec state written out by hand: "Brps", major and minor version, the count,
// then the {id, value} pairs (little-endian).
std::vector<std::uint8_t> Codec(const std::vector<std::pair<std::uint32_t, double>>& pairs,
                                std::uint16_t major = 1, std::uint16_t minor = 0) {
  std::vector<std::uint8_t> bytes = {'B', 'r', 'p', 's'};
  const auto put = [&bytes](const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + size);
  };
  const auto count = static_cast<std::uint32_t>(pairs.size());
  put(&major, 2);
  put(&minor, 2);
  put(&count, 4);
  for (const auto& [id, value] : pairs) {
    put(&id, 4);
    put(&value, 8);
  }
  return bytes;
}

constexpr std::uint32_t kBypassPair = 0xFFFF0001u;

std::vector<const plug::PluginDescription*> CodecPlugins() {
  std::vector<const plug::PluginDescription*> plugins;
  for (const plug::PluginDescription* p : Plugins()) {
    if (p->state_layout == plug::StateLayout::kParameterCodec) plugins.push_back(p);
  }
  return plugins;
}

class ClapCodecState : public ClapPluginTest {
 protected:
  // Every parameter's pair at `value_of(parameter)`, in order, then bypass.
  template <typename ValueOf>
  std::vector<std::pair<std::uint32_t, double>> Pairs(ValueOf value_of, double bypass) const {
    std::vector<std::pair<std::uint32_t, double>> pairs;
    for (const plug::ParameterDescription& d : Description().parameters) pairs.emplace_back(d.id, value_of(d));
    pairs.emplace_back(kBypassPair, bypass);
    return pairs;
  }
  std::vector<std::pair<std::uint32_t, double>> Defaults() const {
    return Pairs([](const plug::ParameterDescription& d) { return d.default_value; }, 0.0);
  }
  void ExpectDefaultsBut(clap::Id id, double value) {
    for (const plug::ParameterDescription& d : Description().parameters) {
      EXPECT_EQ(In().Value(d.id), d.id == id ? value : d.default_value) << d.name;
    }
  }
};

TEST_P(ClapCodecState, SavesEveryParameterAndTheBypassSwitchAsOneCodecState) {
  EXPECT_EQ(In().SaveState(), Codec(Defaults()));
  EventList events;
  events.ParamValue(kBypassId, 1.0);
  events.ParamValue(kThresholdId, -41.5);
  In().Flush(&events);
  auto pairs = Defaults();
  pairs[kThresholdId].second = -41.5;
  pairs.back().second = 1.0;
  EXPECT_EQ(In().SaveState(), Codec(pairs));
}

// What loads, and what each load leaves: pairs in any order, missing pairs
// (their defaults), pairs this build does not know (skipped), a later minor
// version, values outside the range (clamped), no bypass pair (off).
TEST_P(ClapCodecState, LoadsWhatTheCodecReads) {
  const plug::ParameterDescription& last = Description().parameters[Description().parameters.size() - 1];
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    clap::Id changed;
    double value;
    bool bypassed;
  };
  auto reversed = Pairs([](const plug::ParameterDescription& d) { return d.id == kThresholdId ? -50.0 : d.default_value; }, 1.0);
  std::reverse(reversed.begin(), reversed.end());
  const std::vector<Case> cases = {
      {"pairs in reverse order", Codec(reversed), kThresholdId, -50.0, true},
      {"only one pair", Codec({{kThresholdId, -50.0}}), kThresholdId, -50.0, false},
      {"no pairs", Codec({}), kThresholdId, -30.0, false},
      {"a pair of a later build", Codec({{4000, 1.0}, {kPowerId, 55.0}, {kBypassPair, 1.0}}), kPowerId, 55.0, true},
      {"a later minor version", Codec({{kPowerId, 55.0}}, 1, 7), kPowerId, 55.0, false},
      {"a value above the range", Codec({{last.id, last.maximum + 1e9}}), last.id, last.maximum, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // From other values, so that every one the state sets or defaults is seen to move.
    ASSERT_TRUE(In().LoadState(Codec(Pairs([](const plug::ParameterDescription& d) { return d.maximum; }, 0.0))));
    ASSERT_TRUE(In().LoadState(c.bytes, 5));
    ExpectDefaultsBut(c.changed, c.value);
    EXPECT_EQ(In().Value(kBypassId), c.bypassed ? 1.0 : 0.0);
  }
  // A choice stored between its whole values takes the nearest one.
  for (const plug::ParameterDescription& d : Description().parameters) {
    if (!d.IsChoice()) continue;
    ASSERT_TRUE(In().LoadState(Codec({{d.id, d.minimum + 0.6}})));
    EXPECT_EQ(In().Value(d.id), d.minimum + 1.0) << d.name;
    ASSERT_TRUE(In().LoadState(Codec({{d.id, d.minimum + 1e-310}})));
    EXPECT_EQ(In().Value(d.id), d.minimum) << d.name;
  }
}

// Loads that must answer false and change nothing.
TEST_P(ClapCodecState, RefusedLoadsChangeNothing) {
  const std::vector<std::uint8_t> good = Codec({{kPowerId, 55.0}, {kBypassPair, 1.0}});
  std::vector<std::uint8_t> huge_count = good;
  huge_count[8] = huge_count[9] = huge_count[10] = huge_count[11] = 0xFF;
  std::vector<std::uint8_t> block(68, 0);  // the original's layout
  const std::vector<RefusedLoad> cases = {
      {"empty", {}, SIZE_MAX},
      {"the header alone, short", std::vector<std::uint8_t>(good.begin(), good.begin() + 11), SIZE_MAX},
      {"one byte short", std::vector<std::uint8_t>(good.begin(), good.end() - 1), SIZE_MAX},
      {"one byte long", [&] { auto b = good; b.push_back(0); return b; }(), SIZE_MAX},
      {"another magic", [&] { auto b = good; b[3] = 'S'; return b; }(), SIZE_MAX},
      {"a newer major version", Codec({{kPowerId, 55.0}, {kBypassPair, 1.0}}, 2, 0), SIZE_MAX},
      {"major version 0", Codec({{kPowerId, 55.0}}, 0, 3), SIZE_MAX},
      {"a count beyond the bytes", huge_count, SIZE_MAX},
      {"the original's parameter block", block, SIZE_MAX},
      {"a stream that errs part-way", good, 20},
      {"a value that is not a number", Codec({{kPowerId, std::nan("")}, {kBypassPair, 1.0}}), SIZE_MAX},
      {"an infinite bypass pair", Codec({{kPowerId, 55.0}, {kBypassPair, INFINITY}}), SIZE_MAX},
  };
  EventList events;
  events.ParamValue(kThresholdId, -44.0);
  In().Flush(&events);
  ExpectRefusedChangingNothing(In(), cases);
}

INSTANTIATE_TEST_SUITE_P(EveryCodecPlugin, ClapCodecState, ::testing::ValuesIn(CodecPlugins()),
                         [](const auto& info) { return TestName(info.param); });

}  // namespace
}  // namespace clap_test

// The state through streams that behave badly, and contents that are not ours.
#include <cmath>
#include <cstring>

#include "tests/clap/ClapFixture.h"

namespace clap_test {
namespace {

using testhost::ClapStream;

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

TEST_F(ClapInstanceTest, SavesTheParameterBlockAndTheBypassFlag) {
  EXPECT_EQ(In().SaveState(), StateOf(kDefaults, 0));
  testhost::EventList events;
  events.ParamValue(kBypassId, 1.0);
  events.ParamValue(kThresholdId, -41.5);
  In().Flush(&events);
  // Slot 5 is the threshold. -41.5 is exact in binary, so the states can be compared byte for
  // byte.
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
  // Power and the bypass flag both differ from the defaults, so a load that took effect would show
  // in the comparison with the state saved before.
  std::vector<double> changed = kDefaults;
  changed[0] = 55.0;
  const std::vector<std::uint8_t> good = StateOf(changed, 1);
  std::vector<double> not_a_number = changed, infinite = changed;
  not_a_number[3] = std::nan("");
  infinite[6] = INFINITY;
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::size_t fail_after;
  };
  const std::vector<Case> cases = {
      {"empty", {}, SIZE_MAX},
      {"one byte short", std::vector<std::uint8_t>(good.begin(), good.end() - 1), SIZE_MAX},
      {"one byte long", [&] { auto b = good; b.push_back(0); return b; }(), SIZE_MAX},
      {"a bypass flag of 2", StateOf(changed, 2), SIZE_MAX},
      {"a bypass flag of 256", StateOf(changed, 256), SIZE_MAX},
      {"a value that is not a number", StateOf(not_a_number, 0), SIZE_MAX},
      {"an infinite value", StateOf(infinite, 0), SIZE_MAX},
      {"a stream that errs part-way", good, 30},
  };
  const std::vector<std::uint8_t> before = In().SaveState();
  for (const Case& c : cases) {
    ClapStream stream;
    stream.bytes = c.bytes;
    // Reads of nine bytes do not line up with the 8-byte values. The stream that errs at 30 can
    // deliver three whole values first, the changed Power among them, so applying values as they
    // arrive would be caught.
    stream.max_chunk = 9;
    stream.fail_after = c.fail_after;
    const clap::InputStream in = stream.In();
    EXPECT_FALSE(In().State().load(In().Plugin(), &in)) << c.what;
    EXPECT_EQ(In().SaveState(), before) << c.what;
  }
  EXPECT_FALSE(In().State().load(In().Plugin(), nullptr));
  // A stream that claims to have read more than it was asked for is not believed.
  clap::InputStream liar{nullptr, [](const clap::InputStream*, void*, std::uint64_t size) {
                           return static_cast<std::int64_t>(size + 1);
                         }};
  EXPECT_FALSE(In().State().load(In().Plugin(), &liar));
  EXPECT_EQ(In().SaveState(), before);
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

}  // namespace
}  // namespace clap_test

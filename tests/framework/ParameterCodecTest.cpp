// The versioned ID/value parameter state: its bytes, and what the core takes
// from states of other builds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "framework/plug/IPlugBase.h"
#include "framework/plug/ParameterCodec.h"

namespace plug::testing {
namespace {

// Three parameters whose IDs are not their indexes, one a choice.
constexpr const char* kModes[] = {"A", "B", "C"};
// The IDs are not in ascending order either, so a state sorted by ID would differ from one in
// index order. The tests below expect the defaults 0, 10 and 1 wherever a state or preset leaves a
// parameter out.
constexpr ParameterDescription kParameters[] = {
    {7, "gain", "Gain", "dB", -60.0, 12.0, 0.0, 0.1},
    {3, "time", "Time", "ms", 1.0, 100.0, 10.0, 0.1, 2.0},
    {20, "mode", "Mode", "", 0.0, 2.0, 1.0, 1.0, 1.0, kModes}};
// Leaves out ID 3, so selecting this preset must give "time" its default of 10.
constexpr PresetValue kLoud[] = {{7, 6.0}, {20, 2.0}};
constexpr PresetDescription kPresets[] = {{"Plain", {}}, {"Loud", kLoud}};
constexpr ChannelDescription kChannel[] = {{"In", "in"}};
constexpr BusDescription kBus[] = {{"Main", kChannel, BusRole::kMain}};
// StateLayout::kParameterCodec selects the ID/value format under test. The single mono bus serves
// as input and output.
constexpr PluginDescription kDescription{
    "Codec", "", "Tester", "", "", "", 0x00010000, FourCharCode('c', 'o', 'd', 'c'),
    FourCharCode('T', 's', 't', 'r'), FormatIdentity{{0, 0, 0, 0}, "", "", "", {}},
    kBus, kBus, kParameters, kPresets, StateLayout::kParameterCodec, 0, false, false, false, false};

// Records the index of each notification, which lets a test tell a load that reached the
// parameters from one that was refused.
class CodecPlug : public IPlugBase {
 public:
  CodecPlug() : IPlugBase(kDescription) {}
  void OnParameterChanged(int index) override { notified.push_back(index); }
  void ProcessBlock(double**, double**, int) override {}
  std::vector<double> Values() const {
    std::vector<double> values;
    for (int i = 0; i < ParameterCount(); ++i) values.push_back(ParameterAt(i)->CurrentValue());
    return values;
  }
  std::vector<int> notified;
};

// The defaults describe a state this build accepts; a case overrides them to imitate another
// version or a foreign format.
struct Header {
  const char* magic = "Brps";
  std::uint16_t major = codec::kMajorVersion;
  std::uint16_t minor = codec::kMinorVersion;
};

// A state written byte by byte, as another build might have saved it.
StateChunk State(const std::vector<codec::Pair>& pairs, Header header = {}, int cut = 0) {
  StateChunk chunk;
  chunk.PutBytes(header.magic, 4);
  // The major version takes the low 16 bits and the minor the high ones: version 1.7 is
  // 0x00070001.
  chunk.PutInt32(static_cast<std::int32_t>(header.major | (header.minor << 16)));
  // The count is that of the full list, so after a cut the header still promises more pairs than
  // the bytes hold.
  chunk.PutInt32(static_cast<std::int32_t>(pairs.size()));
  for (const codec::Pair& pair : pairs) codec::PutPair(chunk, pair);
  // Takes `cut` bytes off the end: 1 leaves the last pair incomplete or, without pairs, the
  // 12-byte header.
  chunk.Resize(chunk.Size() - cut);
  return chunk;
}

TEST(ParameterCodec, TheStateIsTheHeaderThenOnePairPerParameterInIndexOrderThenBypass) {
  CodecPlug plug;
  // Moves one value off its default, so the saved pair must come from the current value.
  plug.SetParameterPlain(0, -6.0);
  StateChunk saved;
  ASSERT_TRUE(plug.SaveFullState(saved));
  const StateChunk expected =
      State({{7, -6.0}, {3, 10.0}, {20, 1.0}, {codec::kBypassId, 0.0}});
  // A 12-byte header and four pairs of 12 bytes, a 4-byte ID and an 8-byte value, make 60.
  // Asserting the size first keeps the comparison below inside both chunks.
  ASSERT_EQ(saved.Size(), 12 + 4 * 12);
  EXPECT_EQ(std::memcmp(saved.Data(), expected.Data(), static_cast<size_t>(saved.Size())), 0);
  // Literal bytes, because State() uses the codec's own constants and PutPair and would follow a
  // change in them. They pin the magic, version 1.0, the count 4 and the first ID, low byte first.
  const std::uint8_t start[] = {'B', 'r', 'p', 's', 1, 0, 0, 0, 4, 0, 0, 0, 7, 0, 0, 0};
  EXPECT_EQ(std::memcmp(saved.Data(), start, sizeof start), 0);

  // Saving again, and saving what was loaded, gives the same bytes.
  StateChunk again;
  ASSERT_TRUE(plug.SaveFullState(again));
  CodecPlug other;
  ASSERT_TRUE(other.LoadFullState(saved));
  StateChunk reloaded;
  ASSERT_TRUE(other.SaveFullState(reloaded));
  for (const StateChunk* chunk : {&again, &reloaded}) {
    ASSERT_EQ(chunk->Size(), saved.Size());
    EXPECT_EQ(std::memcmp(chunk->Data(), saved.Data(), static_cast<size_t>(saved.Size())), 0);
  }
}

TEST(ParameterCodec, StatesOfOtherBuildsLoadByIdOrChangeNothing) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  // No row that loads expects any of these values at the same index, so a parameter the load
  // failed to set shows up.
  const std::vector<double> unchanged = {-12.0, 50.0, 0.0};  // what the plug holds before
  struct Case {
    const char* what;
    StateChunk state;
    bool loads;
    std::vector<double> values;
  };
  // Several refused rows put a good pair, such as gain 3.0, before the damaged one. They pass only
  // if nothing is applied until the whole state has been checked.
  const Case cases[] = {
      {"in another order", State({{20, 2.0}, {3, 20.0}, {7, 1.5}}), true, {1.5, 20.0, 2.0}},
      {"missing IDs take defaults", State({{3, 42.0}}), true, {0.0, 42.0, 1.0}},
      {"no pairs at all", State({}), true, {0.0, 10.0, 1.0}},
      {"unknown IDs skipped", State({{99, 5.0}, {7, 3.0}, {0xFFFF0042u, 1.0}}), true, {3.0, 10.0, 1.0}},
      {"the last of a repeated ID wins", State({{7, 3.0}, {7, 4.0}}), true, {4.0, 10.0, 1.0}},
      {"out of range clamped", State({{7, 100.0}, {3, -5.0}, {20, 9.0}}), true, {12.0, 1.0, 2.0}},
      // A value that is not finite, in any pair, is damage: the host keeps its own.
      {"not a number", State({{7, kNaN}, {3, 20.0}, {20, 2.0}}), false, unchanged},
      {"+infinity", State({{7, 3.0}, {3, kInf}, {20, 2.0}}), false, unchanged},
      {"-infinity", State({{7, 3.0}, {3, 20.0}, {20, -kInf}}), false, unchanged},
      {"not a number in an unknown ID's pair", State({{7, 3.0}, {99, kNaN}}), false, unchanged},
      {"infinity in the bypass pair", State({{7, 3.0}, {codec::kBypassId, kInf}}), false, unchanged},
      {"a newer minor version", State({{7, 2.0}}, Header{"Brps", 1, 7}), true, {2.0, 10.0, 1.0}},
      {"a newer major version", State({{7, 2.0}}, Header{"Brps", 2, 0}), false, unchanged},
      {"version 0", State({{7, 2.0}}, Header{"Brps", 0, 0}), false, unchanged},
      {"another magic", State({{7, 2.0}}, Header{"Brpz", 1, 0}), false, unchanged},
      {"cut inside a pair", State({{7, 2.0}, {3, 20.0}}, {}, 1), false, unchanged},
      {"cut inside the header", State({}, {}, 1), false, unchanged},
      {"the other layout's block", [] {
         // Three bare doubles are 24 bytes, longer than a header, so the block cannot be refused
         // merely for being too short.
         StateChunk block;
         for (double v : {1.0, 2.0, 1.0}) block.PutDouble(v);
         return block;
       }(), false, unchanged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CodecPlug plug;
    for (int i = 0; i < 3; ++i) plug.SetParameterPlain(i, unchanged[static_cast<size_t>(i)]);
    // Forgets the notifications of the setup, so that the count below belongs to the load alone.
    plug.notified.clear();
    EXPECT_EQ(plug.LoadFullState(c.state), c.loads);
    EXPECT_EQ(plug.Values(), c.values);
    // A state that loads reaches every parameter; one refused reaches none.
    EXPECT_EQ(plug.notified.size(), c.loads ? 3u : 0u);
  }
}

TEST(ParameterCodec, TheBypassSwitchTravelsWithTheSessionStateNotWithPresets) {
  CodecPlug plug;
  plug.SetBypassed(true);
  StateChunk saved;
  ASSERT_TRUE(plug.SaveFullState(saved));
  CodecPlug other;
  ASSERT_TRUE(other.LoadFullState(saved));
  EXPECT_TRUE(other.Bypassed());
  // A state without the switch (a preset's) leaves it off.
  ASSERT_TRUE(other.LoadFullState(State({{7, 1.0}})));
  // The switch was on from the load before, so a missing pair must reset it and not merely leave
  // it alone.
  EXPECT_FALSE(other.Bypassed());
  StateChunk preset;
  ASSERT_TRUE(plug.SaveState(preset));
  // Three pairs instead of four: 48 bytes, without the one for bypass.
  EXPECT_EQ(preset.Size(), 12 + 3 * 12);
}

TEST(ParameterCodec, FactoryPresetsNameSomeParametersAndTheRestTakeTheirDefaults) {
  CodecPlug plug;
  ASSERT_EQ(plug.PresetCount(), 2);
  EXPECT_EQ(plug.PresetAt(1)->name, "Loud");
  // Any value other than the default 10 would do: it must be gone after selecting "Loud", which
  // does not name this parameter.
  plug.SetParameterPlain(1, 77.0);
  ASSERT_TRUE(plug.SelectPreset(1));
  EXPECT_EQ(plug.Values(), (std::vector<double>{6.0, 10.0, 2.0}));
  ASSERT_TRUE(plug.SelectPreset(0));
  EXPECT_EQ(plug.Values(), (std::vector<double>{0.0, 10.0, 1.0}));
  // Slots stored in a bank read back whole, one codec state after another.
  plug.SetParameterPlain(0, -3.0);
  // Stores the current values under the new name in the selected slot, which is slot 0 since the
  // last SelectPreset.
  plug.ModifyCurrentPreset("Mine");
  StateChunk bank;
  ASSERT_TRUE(plug.SerializePresets(bank));
  CodecPlug other;
  // The result is the position after the last byte read, so equality with the size means that both
  // slots were consumed completely.
  EXPECT_EQ(other.UnserializePresets(bank, 0), bank.Size());
  EXPECT_EQ(other.PresetAt(0)->name, "Mine");
  ASSERT_TRUE(other.SelectPreset(0));
  EXPECT_EQ(other.Values(), (std::vector<double>{-3.0, 10.0, 1.0}));
  // The slot that was not modified must also survive, including the default that "Loud" took for
  // "time".
  ASSERT_TRUE(other.SelectPreset(1));
  EXPECT_EQ(other.Values(), (std::vector<double>{6.0, 10.0, 2.0}));
}

TEST(ParameterCodec, AChoiceShowsItsTexts) {
  CodecPlug plug;
  // The value is the index into the texts, as the range starts at 0: 2 shows "C", and entering "A"
  // gives 0.
  plug.SetParameterPlain(2, 2.0);
  EXPECT_EQ(plug.ParameterDisplay(2), "C");
  EXPECT_TRUE(plug.SetParameterFromText(2, "A"));
  EXPECT_EQ(plug.ParameterAt(2)->CurrentValue(), 0.0);
  EXPECT_EQ(plug.ParameterAt(2)->GetType(), PlugParameter::kTypeInt);
}

}  // namespace
}  // namespace plug::testing

// Each class's state: the same bytes from the component and the controller,
// every way a host restores them into a fresh instance; and for the classes that
// store the parameter codec, one whole codec state that a newer major version or
// a cut-off stream cannot half-apply, read no further than its own end.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/vst3/Vst3Fixture.h"

namespace vst3test {
namespace {

using namespace vst3;

using ClassStateTest = Vst3ClassTest;

// Every parameter away from its default (a list to its middle entry), and bypassed.
void EditAndBypass(Vst3TestEffect& effect) {
  TestParameterChanges changes;
  for (ParamID id : effect.EffectParameterIds()) {
    // The search stops at the entry whose id matches, so info still describes that parameter when
    // its step count is read below.
    ParameterInfo info{};
    for (int32 i = 0; i < effect.controller->getParameterCount(); ++i) {
      if (effect.controller->getParameterInfo(i, &info) == kResultOk && info.id == id) break;
    }
    // Stepped parameters have a positive stepCount and go to 0.5; continuous ones go to 0.3.
    changes.Add(id, info.stepCount > 0 ? 0.5 : 0.3);
  }
  changes.Add(kBypassId, 1.0);
  ASSERT_EQ(effect.Flush(&changes), kResultOk);
}

TEST_P(ClassStateTest, EveryRestorePathBringsBackEveryValueAndTheBypass) {
  const std::vector<double> defaults = effect_->NormalizedValues();
  EditAndBypass(*effect_);
  // Without this, edits that left every value at its default would let a restore that does nothing
  // pass the comparisons below.
  ASSERT_NE(effect_->NormalizedValues(), defaults);
  const std::vector<uint8_t> saved = effect_->ComponentState();
  ASSERT_FALSE(saved.empty());
  // Hosts that keep only one of the two restore everything from it.
  EXPECT_EQ(effect_->ControllerState(), saved);
  const std::vector<double> expected = effect_->NormalizedValues();
  // The flags choose which calls a path makes; the calls run in the order of the fields, each
  // reading the same saved bytes.
  struct Path {
    const char* name;
    bool component, sync_controller, controller;
  };
  for (const Path& path : {Path{"component only", true, false, false},
                           Path{"component, then the controller synced", true, true, false},
                           Path{"controller synced only", false, true, false},
                           Path{"controller only", false, false, true}}) {
    std::unique_ptr<Vst3TestEffect> fresh = NewEffect();
    fresh->Prepare();
    MemoryStream stream(saved);
    stream.SetChunkSize(3);  // a host stream that delivers in small pieces
    if (path.component) {
      ASSERT_EQ(fresh->component->setState(&stream), kResultOk) << path.name;
      // The call above has consumed the stream, so the next reader must start again at the first
      // byte.
      stream.Rewind();
    }
    if (path.sync_controller) {
      ASSERT_EQ(fresh->controller->setComponentState(&stream), kResultOk) << path.name;
      stream.Rewind();
    }
    if (path.controller) {
      ASSERT_EQ(fresh->controller->setControllerState(&stream), kResultOk) << path.name;
    }
    EXPECT_EQ(fresh->NormalizedValues(), expected) << path.name;
    EXPECT_EQ(fresh->controller->getParamNormalized(kBypassId), 1.0) << path.name;
    // This holds for the controller paths too: state given only to the controller has to show up
    // in what the component saves.
    EXPECT_EQ(fresh->ComponentState(), saved) << path.name;
  }
}

using CodecStateTest = Vst3ClassTest;

// Reads four bytes, lowest first: 01 00 FF FF gives 0xFFFF0001. The casts come before the shifts
// so that a high byte of 0x80 or more does not land in the sign bit of an int. The caller makes
// sure that at + 3 is within the vector.
uint32_t Uint32At(const std::vector<uint8_t>& bytes, size_t at) {
  return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
         static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

TEST_P(CodecStateTest, OneCodecStateWithEveryParameterAndTheBypassSwitch) {
  EditAndBypass(*effect_);
  const std::vector<uint8_t> state = effect_->ComponentState();
  const size_t pairs = static_cast<size_t>(Description().parameters.size()) + 1;
  // A 12-byte header, then 12 bytes a pair: a 4-byte id and an 8-byte value. Three parameters and
  // the bypass make 4 pairs, so 60 bytes. This is fatal on failure because the reads below index
  // by these offsets.
  ASSERT_EQ(state.size(), 12 + 12 * pairs);
  EXPECT_EQ(std::memcmp(state.data(), "Brps", 4), 0);
  EXPECT_EQ(state[4] | state[5] << 8, 1);  // major version
  EXPECT_EQ(Uint32At(state, 8), pairs);
  // The last pair is left out here, since it belongs to the bypass and has no entry in the
  // description.
  for (size_t p = 0; p + 1 < pairs; ++p) {
    EXPECT_EQ(Uint32At(state, 12 + 12 * p), Description().parameters[static_cast<int>(p)].id) << p;
  }
  EXPECT_EQ(Uint32At(state, 12 + 12 * (pairs - 1)), 0xFFFF0001u);  // the bypass switch
  double bypass = 0.0;
  // Copied rather than cast, because the value need not be aligned for a double: with 4 pairs it
  // starts at byte 52.
  std::memcpy(&bypass, state.data() + 12 + 12 * (pairs - 1) + 4, 8);
  EXPECT_EQ(bypass, 1.0);
}

// The refused bytes come from a separate, edited instance while effect_ keeps its initial values,
// so even one applied parameter would show as a difference.
TEST_P(CodecStateTest, ANewerMajorVersionACutOffOrAForeignStateChangesNothing) {
  std::unique_ptr<Vst3TestEffect> source = NewEffect();
  source->Prepare();
  EditAndBypass(*source);
  const std::vector<uint8_t> saved = source->ComponentState();
  std::vector<std::pair<const char*, std::vector<uint8_t>>> refused;
  std::vector<uint8_t> newer = saved;
  newer[4] = 2;
  refused.emplace_back("major version 2", newer);
  std::vector<uint8_t> foreign = saved;
  foreign[0] = 'X';
  refused.emplace_back("another magic", foreign);
  // The cuts fall at nothing, after the magic, one byte short of the header, after the header with
  // no pairs, inside the second pair (which starts at byte 24), and one byte before the end.
  for (size_t length : {size_t{0}, size_t{4}, size_t{11}, size_t{12}, size_t{30}, saved.size() - 1}) {
    refused.emplace_back("cut off", std::vector<uint8_t>(saved.begin(), saved.begin() + static_cast<long>(length)));
  }
  // An absurd pair count, read from a stream that holds nowhere near as much.
  std::vector<uint8_t> huge = saved;
  // Byte 11 is the top byte of the count at offset 8: 4 pairs become 0x7F000004.
  huge[11] = 0x7F;
  refused.emplace_back("a count of billions", huge);
  const std::vector<double> before = effect_->NormalizedValues();
  const std::vector<uint8_t> state_before = effect_->ComponentState();
  for (const auto& [what, bytes] : refused) {
    MemoryStream component(bytes);
    EXPECT_EQ(effect_->component->setState(&component), kResultFalse) << what << " " << bytes.size();
    MemoryStream controller(bytes);
    EXPECT_EQ(effect_->controller->setControllerState(&controller), kResultFalse) << what;
    MemoryStream sync(bytes);
    EXPECT_EQ(effect_->controller->setComponentState(&sync), kResultFalse) << what;
    EXPECT_EQ(effect_->NormalizedValues(), before) << what << " " << bytes.size();
    EXPECT_EQ(effect_->controller->getParamNormalized(kBypassId), 0.0) << what;
    EXPECT_EQ(effect_->ComponentState(), state_before) << what;
  }
  // A newer minor version is read.
  std::vector<uint8_t> minor = saved;
  minor[6] = 9;
  MemoryStream stream(minor);
  EXPECT_EQ(effect_->component->setState(&stream), kResultOk);
  // The result is compared with saved, not with minor: the effect writes its own minor version
  // back, not the 9 it read.
  EXPECT_EQ(effect_->ComponentState(), saved);
}

TEST_P(CodecStateTest, ReadsNoFurtherThanItsOwnEnd) {
  EditAndBypass(*effect_);
  std::vector<uint8_t> bytes = effect_->ComponentState();
  // Taken before the extra bytes are appended, so it marks where the codec state stops and the
  // host's own data would begin.
  const int64_t end = static_cast<int64_t>(bytes.size());
  bytes.insert(bytes.end(), {'C', 'o', 'n', 't', 9, 9, 9});
  std::unique_ptr<Vst3TestEffect> fresh = NewEffect();
  fresh->Prepare();
  MemoryStream stream(bytes);
  ASSERT_EQ(fresh->component->setState(&stream), kResultOk);
  EXPECT_EQ(stream.Position(), end);
  EXPECT_EQ(fresh->NormalizedValues(), effect_->NormalizedValues());
}

// These cases compare saved states only with each other and never look inside them, so they suit
// any state layout.
INSTANTIATE_TEST_SUITE_P(EveryClass, ClassStateTest, ::testing::ValuesIn(ModuleClasses()),
                         ClassCaseName);

// Picks classes by the layout in their description, because the byte offsets in CodecStateTest
// hold only for the parameter codec.
std::vector<Vst3Class> CodecClasses() {
  std::vector<Vst3Class> classes;
  for (const Vst3Class& c : ModuleClasses()) {
    if (c.UsesCodec()) classes.push_back(c);
  }
  return classes;
}

INSTANTIATE_TEST_SUITE_P(CodecClasses, CodecStateTest, ::testing::ValuesIn(CodecClasses()),
                         ClassCaseName);

}  // namespace
}  // namespace vst3test

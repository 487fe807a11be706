// The state: 64 bytes of parameters and a bypass flag, kept alike by the
// controller and the component; how short or garbled streams are read, and every
// way a host may restore it (component, controller sync, controller alone as
// older projects hold it).

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "tests/vst3/Vst3Fixture.h"

namespace vst3test {
namespace {

using namespace vst3;

using StateTest = Vst3EffectTest;

// Copies the bytes instead of casting the pointer, as the vector's storage is only known to hold
// bytes. The index runs from 0 to 7; the four bytes after that are the flag.
double ValueAt(const std::vector<uint8_t>& bytes, int index) {
  double value = 0.0;
  std::memcpy(&value, bytes.data() + 8 * index, 8);
  return value;
}

// Builds the expected layout independently of the effect: the doubles as they lie in memory, then
// the flag with its lowest byte first. Eight values and a flag of 1 give 68 bytes ending in 1, 0,
// 0, 0.
std::vector<uint8_t> StateOf(const std::vector<double>& values, int32_t bypass) {
  std::vector<uint8_t> bytes(values.size() * 8 + 4);
  std::memcpy(bytes.data(), values.data(), values.size() * 8);
  for (int i = 0; i < 4; ++i) {
    bytes[values.size() * 8 + static_cast<size_t>(i)] = static_cast<uint8_t>(bypass >> (8 * i));
  }
  return bytes;
}

// A failed call yields an empty vector, which no 68-byte expectation equals, so the comparing test
// fails.
std::vector<uint8_t> ComponentState(Vst3TestEffect& effect) {
  MemoryStream stream;
  if (effect.component->getState(&stream) != kResultOk) return {};
  return stream.Bytes();
}

// Plain values inside every parameter's range, away from the defaults.
const std::vector<double> kOtherValues = {50.0, 20.0, 30.0, 40.0, 60.0, -45.0, 5.0, -1.0};
// Plain defaults in ID order, the same numbers the parameter table publishes.
const std::vector<double> kDefaults = {10.0, 10.0, 10.0, 10.0, 100.0, -30.0, 2.0, -2.0};

TEST_F(StateTest, SixtyEightBytesOfPlainValuesAndTheBypassFlag) {
  const std::vector<uint8_t> state = effect_->ControllerState();
  ASSERT_EQ(state.size(), 68u);
  // Compared exactly, so the state holds plain values unharmed by the way to normalised and back:
  // Power is stored as 10, not as 0.3162.
  for (int i = 0; i < kEffectParameters; ++i) EXPECT_EQ(ValueAt(state, i), kDefaults[i]) << i;
  EXPECT_EQ(std::vector<uint8_t>(state.end() - 4, state.end()), (std::vector<uint8_t>{0, 0, 0, 0}));

  // Bypass is set through a processed block, yet the controller's state shows it: both sides see
  // one set of values.
  TestParameterChanges bypass;
  bypass.Add(kBypassId, 1.0);
  ASSERT_EQ(effect_->Flush(&bypass), kResultOk);
  const std::vector<uint8_t> bypassed = effect_->ControllerState();
  ASSERT_EQ(bypassed.size(), 68u);
  EXPECT_EQ(std::vector<uint8_t>(bypassed.end() - 4, bypassed.end()),
            (std::vector<uint8_t>{1, 0, 0, 0}));
}

// Saving starts at the stream's current position and must not rewind or replace what is there. The
// sizes grow from 48 to 116 to 184 bytes.
TEST_F(StateTest, WritesAfterWhatTheHostAlreadyWrote) {
  MemoryStream stream;
  uint8_t header[48] = {};
  stream.write(header, 48, nullptr);
  ASSERT_EQ(effect_->controller->getControllerState(&stream), kResultOk);
  EXPECT_EQ(stream.Bytes().size(), 48u + 68u);
  // The component's state the same way, after both (Ardour writes both in one stream).
  ASSERT_EQ(effect_->component->getState(&stream), kResultOk);
  EXPECT_EQ(stream.Bytes().size(), 48u + 68u + 68u);
}

TEST_F(StateTest, RoundTripIntoAnotherInstance) {
  MemoryStream source(StateOf(kOtherValues, 1));
  ASSERT_EQ(effect_->controller->setControllerState(&source), kResultOk);
  const std::vector<uint8_t> saved = effect_->ControllerState();
  // The bytes written equal the bytes read, so saving a restored project again changes nothing.
  EXPECT_EQ(saved, StateOf(kOtherValues, 1));
  EXPECT_EQ(effect_->controller->getParamNormalized(kBypassId), 1.0);

  Vst3TestEffect other(Factory());
  ASSERT_TRUE(other.Valid());
  other.Prepare();
  MemoryStream stream(saved);
  // Three bytes at a time splits every 8-byte value over several reads. A reader that took one
  // short read for the end of the stream would lose values here.
  stream.SetChunkSize(3);  // a host stream that delivers in small pieces
  ASSERT_EQ(other.controller->setControllerState(&stream), kResultOk);
  EXPECT_EQ(other.ControllerState(), saved);
  EXPECT_EQ(other.NormalizedValues(), effect_->NormalizedValues());
}

// A truncated state is used as far as it goes. The answer tells the host that it was incomplete,
// but the whole values before the cut stay applied.
TEST_F(StateTest, ShortStreamsTakeWhatArrivedAndAnswerFalse) {
  struct Case {
    size_t length;
    int parameters_taken;
  };
  const std::vector<uint8_t> full = StateOf(kOtherValues, 1);
  // The lengths sit on and between the 8-byte borders: 44 is five values and half of the sixth, 64
  // is every value but no flag, and 66 cuts the flag itself in half.
  for (const Case& c : {Case{0, 0}, Case{40, 5}, Case{44, 5}, Case{64, 8}, Case{66, 8}}) {
    Vst3TestEffect fresh(Factory());
    ASSERT_TRUE(fresh.Valid());
    fresh.Prepare();
    MemoryStream stream(std::vector<uint8_t>(full.begin(), full.begin() + c.length));
    EXPECT_EQ(fresh.controller->setControllerState(&stream), kResultFalse) << c.length;
    const std::vector<uint8_t> now = fresh.ControllerState();
    for (int i = 0; i < kEffectParameters; ++i) {
      // Taken from the stream when its 8 bytes arrived; the live value otherwise.
      EXPECT_EQ(ValueAt(now, i), i < c.parameters_taken ? kOtherValues[i] : kDefaults[i])
          << c.length << " bytes, parameter " << i;
    }
    // The full state has bypass on, but none of these lengths holds all four flag bytes, so the
    // flag keeps its live value, off.
    EXPECT_EQ(fresh.controller->getParamNormalized(kBypassId), 0.0) << c.length;
  }
}

TEST_F(StateTest, ExtraBytesAreIgnored) {
  std::vector<uint8_t> bytes = StateOf(kOtherValues, 0);
  // Five bytes more than the 68 that are read. Unlike a short stream, a long one counts as a full
  // success.
  bytes.insert(bytes.end(), {9, 9, 9, 9, 9});
  MemoryStream stream(bytes);
  ASSERT_EQ(effect_->controller->setControllerState(&stream), kResultOk);
  EXPECT_EQ(effect_->ControllerState(), StateOf(kOtherValues, 0));
}

TEST_F(StateTest, GarbageValuesStayInsideTheRanges) {
  // Finite ones: a value that is not finite refuses the whole state
  // (tests/torture/NonFiniteStateTest.cpp).
  const double most = std::numeric_limits<double>::max();
  const std::vector<double> garbage = {-most, most, 1e308, -1e308, 0.0, 1e-300, -1e-310,
                                       -12345.0};
  MemoryStream stream(StateOf(garbage, 0x7F7F7F7F));
  ASSERT_EQ(effect_->controller->setControllerState(&stream), kResultOk);
  for (ParamID id = 0; id < kEffectParameters; ++id) {
    const double n = effect_->controller->getParamNormalized(id);
    EXPECT_TRUE(n >= 0.0 && n <= 1.0) << id << " " << n;
  }
  EXPECT_EQ(effect_->controller->getParamNormalized(kBypassId), 1.0);
  // The effect still processes.
  const std::vector<float> input = ToFloat(BurstSignal(256));
  std::vector<float> out0, out1;
  TestParameterChanges off;
  off.Add(kBypassId, 0.0);
  ASSERT_EQ(effect_->Process32(input, out0, out1, &off), kResultOk);
  for (size_t i = 0; i < input.size(); ++i) ASSERT_TRUE(std::isfinite(out0[i] + out1[i])) << i;
}

// A host stream that misbehaves: refuses every write, and claims to have
// read more than it was asked for (delivering nothing).
class BrokenStream final : public Counted<IBStream> {
 public:
  // Offers no further interface and clears the result, so a caller cannot pick up a stale pointer.
  tresult BRINDLE_VST3_API queryInterface(const TUID, void** obj) override {
    if (obj != nullptr) *obj = nullptr;
    return kNoInterface;
  }
  tresult BRINDLE_VST3_API read(void* buffer, int32 numBytes, int32* numBytesRead) override {
    // Fills exactly the bytes asked for and then reports twice as many. A reader that advanced by
    // the reported count would step past its own buffer.
    std::memset(buffer, 0xFF, static_cast<size_t>(numBytes));
    if (numBytesRead != nullptr) *numBytesRead = numBytes * 2;
    return kResultOk;
  }
  tresult BRINDLE_VST3_API write(void*, int32, int32* numBytesWritten) override {
    // Zero bytes written along with a failure code, so saving has to stop and cannot wait for
    // progress.
    if (numBytesWritten != nullptr) *numBytesWritten = 0;
    return kResultFalse;
  }
  // Neither seeking nor telling works, so loading and saving must manage with plain reads and
  // writes from the current position.
  tresult BRINDLE_VST3_API seek(int64, int32, int64*) override { return kResultFalse; }
  tresult BRINDLE_VST3_API tell(int64*) override { return kResultFalse; }
};

TEST_F(StateTest, MisbehavingStreamsAreAnsweredSafely) {
  BrokenStream stream;
  EXPECT_EQ(effect_->controller->getControllerState(&stream), kResultFalse);
  // 0xFF bytes read as doubles are not numbers: refused, every parameter keeps its value.
  const std::vector<double> before = effect_->NormalizedValues();
  EXPECT_EQ(effect_->controller->setControllerState(&stream), kResultFalse);
  EXPECT_EQ(effect_->NormalizedValues(), before);
  EXPECT_EQ(stream.References(), 1);
}

// All five state calls check for a null stream before using it, and answer with the argument
// error, not the one for a short stream.
TEST_F(StateTest, StateCallsWithoutAStreamAreRejected) {
  EXPECT_EQ(effect_->component->getState(nullptr), kInvalidArgument);
  EXPECT_EQ(effect_->component->setState(nullptr), kInvalidArgument);
  EXPECT_EQ(effect_->controller->setComponentState(nullptr), kInvalidArgument);
  EXPECT_EQ(effect_->controller->getControllerState(nullptr), kInvalidArgument);
  EXPECT_EQ(effect_->controller->setControllerState(nullptr), kInvalidArgument);
}

// ---- The component's state: the same bytes, enough on its own ----

// Moves `effect` away from its defaults and bypasses it, through the processor.
void EditAndBypass(Vst3TestEffect& effect) {
  // The edit is one controller state call, so both halves of the effect must afterwards agree on
  // these values. A failed assertion leaves only this helper; the calling test goes on.
  MemoryStream source(StateOf(kOtherValues, 1));
  ASSERT_EQ(effect.controller->setControllerState(&source), kResultOk);
}

TEST_F(StateTest, TheComponentCarriesTheControllersBytes) {
  // Compared before and after the edit, so the match cannot come merely from both sides still
  // holding their defaults.
  EXPECT_EQ(ComponentState(*effect_), effect_->ControllerState());
  EditAndBypass(*effect_);
  EXPECT_EQ(ComponentState(*effect_), StateOf(kOtherValues, 1));
  EXPECT_EQ(ComponentState(*effect_), effect_->ControllerState());
}

// Each way a host may bring a saved instance back, into a fresh instance.
TEST_F(StateTest, EveryRestorePathBringsBackEveryValueAndTheBypass) {
  EditAndBypass(*effect_);
  // Taken from the component alone and used for every path, including those that hand it to the
  // controller; this works because both sides write the same bytes.
  const std::vector<uint8_t> saved = ComponentState(*effect_);
  const std::vector<double> expected = effect_->NormalizedValues();
  struct Path {
    const char* name;
    // Which calls a path makes, in the order in which they are made below.
    bool component, sync_controller, controller;
  };
  for (const Path& path : {Path{"component only", true, false, false},
                           Path{"component, then the controller synced", true, true, false},
                           Path{"controller synced only", false, true, false},
                           Path{"controller only (older projects)", false, false, true}}) {
    // A fresh instance for each path, so no value can be left over from the path before.
    Vst3TestEffect fresh(Factory());
    ASSERT_TRUE(fresh.Valid());
    fresh.Prepare();
    MemoryStream stream(saved);
    if (path.component) {
      ASSERT_EQ(fresh.component->setState(&stream), kResultOk) << path.name;
      // Reading left the stream at its end; without going back, the next call would find 0 bytes
      // and answer false.
      stream.Rewind();
    }
    if (path.sync_controller) {
      ASSERT_EQ(fresh.controller->setComponentState(&stream), kResultOk) << path.name;
      stream.Rewind();
    }
    if (path.controller) {
      ASSERT_EQ(fresh.controller->setControllerState(&stream), kResultOk) << path.name;
    }
    EXPECT_EQ(fresh.NormalizedValues(), expected) << path.name;
    EXPECT_EQ(fresh.controller->getParamNormalized(kBypassId), 1.0) << path.name;
    // Saving again must give identical bytes, which also covers the plain values behind the
    // normalised ones.
    EXPECT_EQ(ComponentState(fresh), saved) << path.name;
  }
}

TEST_F(StateTest, AShortComponentStateTakesWhatArrivedAndAnswersFalse) {
  const std::vector<uint8_t> full = StateOf(kOtherValues, 1);
  // 20 bytes are two whole values, 16 bytes, and half of the third.
  MemoryStream stream(std::vector<uint8_t>(full.begin(), full.begin() + 20));
  EXPECT_EQ(effect_->component->setState(&stream), kResultFalse);
  // Two whole values arrived; the third was cut off and keeps its live value.
  const std::vector<double> now = effect_->NormalizedValues();
  // ID 1 took its 20 from the stream. ID 2 stays at its default of 10, although the full state
  // holds 30 for it.
  EXPECT_NEAR(effect_->controller->normalizedParamToPlain(1, now[1]), 20.0, 1e-9);
  EXPECT_NEAR(effect_->controller->normalizedParamToPlain(2, now[2]), 10.0, 1e-9);
  EXPECT_EQ(effect_->controller->getParamNormalized(kBypassId), 0.0);
}

}  // namespace
}  // namespace vst3test

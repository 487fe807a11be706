// Buses, arrangements, sample sizes, setup and activation.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/vst3/Vst3Fixture.h"

namespace vst3test {
namespace {

using namespace vst3;

// Gives each test an effect made by the factory and initialised without a host context, but not
// yet set up or active. Tests that need a sample rate or activation do those steps themselves, in
// the order a host would.
class BusTest : public Vst3ModuleTest {
 protected:
  void SetUp() override {
    // The base class comes first because Factory() is used on the next line.
    Vst3ModuleTest::SetUp();
    effect_ = std::make_unique<Vst3TestEffect>(Factory());
    ASSERT_TRUE(effect_->Valid());
    ASSERT_EQ(effect_->Initialize(nullptr), kResultOk);
  }
  void TearDown() override {
    // Undoes SetUp in reverse: the effect goes before the fixture that supplied the factory it
    // came from.
    effect_.reset();
    Vst3ModuleTest::TearDown();
  }

  // Reads the arrangement of the first bus in the given direction. The starting value is neither
  // mono nor stereo, so a call that reports success without writing still fails the comparison in
  // the caller.
  SpeakerArrangement Arrangement(BusDirection dir) {
    SpeakerArrangement arrangement = 0xDEAD;
    EXPECT_EQ(effect_->processor->getBusArrangement(dir, 0, &arrangement), kResultOk);
    return arrangement;
  }

  std::unique_ptr<Vst3TestEffect> effect_;
};

TEST_F(BusTest, OneMonoInputOneStereoOutputNoEventBuses) {
  IComponent* component = effect_->component;
  EXPECT_EQ(component->getBusCount(kAudio, kInput), 1);
  EXPECT_EQ(component->getBusCount(kAudio, kOutput), 1);
  EXPECT_EQ(component->getBusCount(kEvent, kInput), 0);
  EXPECT_EQ(component->getBusCount(kEvent, kOutput), 0);

  struct Expected {
    BusDirection dir;
    const char* name;
    int32 channels;
  };
  // Both output signals share one stereo bus, with one name for the pair, so a host sees a single
  // output bus and not two mono ones.
  for (const Expected& expected : {Expected{kInput, "Input", 1},
                                     Expected{kOutput, "Transient, Sustain", 2}}) {
    BusInfo info{};
    ASSERT_EQ(component->getBusInfo(kAudio, expected.dir, 0, &info), kResultOk);
    EXPECT_EQ(info.mediaType, kAudio);
    EXPECT_EQ(info.direction, expected.dir);
    EXPECT_EQ(info.channelCount, expected.channels);
    // Bus names are wide strings in the interface and are narrowed before they are compared.
    EXPECT_EQ(Narrow(info.name), expected.name);
    EXPECT_EQ(info.busType, kMain);
    EXPECT_EQ(info.flags, static_cast<uint32>(kDefaultActive));
  }
  EXPECT_EQ(Arrangement(kInput), speaker::kMono);
  EXPECT_EQ(Arrangement(kOutput), speaker::kStereo);
}

TEST_F(BusTest, BusQueriesOutsideTheBusesAreRefused) {
  IComponent* component = effect_->component;
  BusInfo info{};
  // With one bus in each direction, index 1 is the first one past the end, and -1 checks that a
  // negative index is caught as well.
  EXPECT_EQ(component->getBusInfo(kAudio, kInput, 1, &info), kInvalidArgument);
  EXPECT_EQ(component->getBusInfo(kAudio, kOutput, -1, &info), kInvalidArgument);
  EXPECT_EQ(component->getBusInfo(kEvent, kInput, 0, &info), kInvalidArgument);
  EXPECT_EQ(component->getBusInfo(kAudio, 7, 0, &info), kInvalidArgument);
  EXPECT_EQ(component->getBusInfo(kAudio, kInput, 0, nullptr), kInvalidArgument);
  // A count has no room for an error code, so an unknown media type simply has no buses.
  EXPECT_EQ(component->getBusCount(5, kInput), 0);
  // A valid call among the refused ones: it shows that the next two fail because of their index
  // and media type, not because activation is refused as such.
  EXPECT_EQ(component->activateBus(kAudio, kInput, 0, 1), kResultOk);
  EXPECT_EQ(component->activateBus(kAudio, kInput, 1, 1), kInvalidArgument);
  EXPECT_EQ(component->activateBus(kEvent, kInput, 0, 1), kInvalidArgument);
  SpeakerArrangement arrangement = 0;
  EXPECT_EQ(effect_->processor->getBusArrangement(kOutput, 1, &arrangement), kInvalidArgument);
  EXPECT_EQ(effect_->processor->getBusArrangement(kOutput, 0, nullptr), kInvalidArgument);
}

// Only mono in with stereo out is accepted. The other rows change the input, the output or both,
// leave a side without buses, or add a bus too many.
TEST_F(BusTest, ArrangementRequests) {
  struct Request {
    std::vector<SpeakerArrangement> inputs;
    std::vector<SpeakerArrangement> outputs;
    tresult answer;
  };
  const Request requests[] = {
      {{speaker::kMono}, {speaker::kStereo}, kResultTrue},
      {{speaker::kStereo}, {speaker::kStereo}, kResultFalse},
      {{speaker::kMono}, {speaker::kMono}, kResultFalse},
      {{speaker::kStereo}, {speaker::kMono}, kResultFalse},
      {{}, {speaker::kStereo}, kResultFalse},
      {{speaker::kMono}, {}, kResultFalse},
      {{speaker::kEmpty}, {speaker::kStereo}, kResultFalse},
      // Accepted channel counts, but a second input arrangement the effect has no bus for.
      {{speaker::kMono, speaker::kMono}, {speaker::kStereo}, kResultFalse},
  };
  for (const Request& request : requests) {
    // The call takes pointers to non-const arrangements, so it works on copies and the table stays
    // unchanged.
    std::vector<SpeakerArrangement> inputs = request.inputs;
    std::vector<SpeakerArrangement> outputs = request.outputs;
    // A side without buses is passed as a null pointer with a count of 0, so the effect must look
    // at the count before it reads the array.
    EXPECT_EQ(effect_->processor->setBusArrangements(
                  inputs.empty() ? nullptr : inputs.data(), static_cast<int32>(inputs.size()),
                  outputs.empty() ? nullptr : outputs.data(), static_cast<int32>(outputs.size())),
              request.answer)
        << inputs.size() << " inputs, " << outputs.size() << " outputs";
    // Whatever the answer, the buses keep the one layout the effect supports.
    EXPECT_EQ(Arrangement(kInput), speaker::kMono);
    // Checked after each request, so a refused one that changed the layout halfway would be caught
    // at once and not at the end of the table.
    EXPECT_EQ(Arrangement(kOutput), speaker::kStereo);
  }
}

TEST_F(BusTest, SampleSizes) {
  EXPECT_EQ(effect_->processor->canProcessSampleSize(kSample32), kResultTrue);
  EXPECT_EQ(effect_->processor->canProcessSampleSize(kSample64), kResultTrue);
  // 2 and -1 lie just outside the two known sizes, 0 and 1, so both ends of the range are checked.
  EXPECT_EQ(effect_->processor->canProcessSampleSize(2), kResultFalse);
  EXPECT_EQ(effect_->processor->canProcessSampleSize(-1), kResultFalse);
}

TEST_F(BusTest, SetupAt32And64Bits) {
  EXPECT_EQ(effect_->Setup(kSample32, 512, 44100.0), kResultOk);
  EXPECT_EQ(effect_->Setup(kSample64, 4096, 96000.0), kResultOk);
  // The two refusals differ: a sample size the effect does not support is answered with
  // kResultFalse, while a block size of zero is an invalid argument.
  EXPECT_EQ(effect_->Setup(2, 512), kResultFalse);
  EXPECT_EQ(effect_->Setup(kSample32, 0), kInvalidArgument);
  EXPECT_EQ(effect_->processor->setupProcessing(nullptr), kInvalidArgument);
}

// The rates the framework runs at (plug::AcceptedSampleRate) are taken; any
// other is refused rather than taken and then ignored.
TEST_F(BusTest, SetupTakesTheRatesTheFrameworkRunsAtAndRefusesOthers) {
  const double inf = std::numeric_limits<double>::infinity();
  // The cases sit on both sides of each limit: 1.0 is taken and 0.999 refused, 2147483647, the
  // largest signed 32-bit integer, is taken and 2147483648 refused. NaN has a case of its own
  // because each ordered comparison with it is false, so a check that only looks for rates too low
  // or too high would let it through.
  struct Case {
    double rate;
    tresult answer;
  } const cases[] = {
      {1.0, kResultOk},          {8000.0, kResultOk},          {44100.0, kResultOk},
      {768000.0, kResultOk},     {2147483647.0, kResultOk},    {0.0, kInvalidArgument},
      {-44100.0, kInvalidArgument}, {1e-300, kInvalidArgument}, {0.999, kInvalidArgument},
      {2147483648.0, kInvalidArgument}, {3e9, kInvalidArgument}, {inf, kInvalidArgument},
      {-inf, kInvalidArgument},  {std::nan(""), kInvalidArgument},
  };
  // The same effect is used for all the cases, so a refused rate must not stop a later setup from
  // working. The rate is printed to tell which case failed.
  for (const Case& c : cases) EXPECT_EQ(effect_->Setup(kSample32, 512, c.rate), c.answer) << c.rate;
}

TEST_F(BusTest, ActivationLatencyAndTail) {
  // Hosts may switch processing off and deactivate without any setup first.
  EXPECT_EQ(effect_->processor->setProcessing(0), kNotImplemented);
  // The effect has not been active yet, so this also shows that switching it off twice over does
  // no harm.
  EXPECT_EQ(effect_->component->setActive(0), kResultOk);
  EXPECT_EQ(effect_->Setup(kSample32, 256), kResultOk);
  EXPECT_EQ(effect_->component->setActive(1), kResultOk);
  // kNotImplemented is the expected answer for on and off alike, even while the effect is active,
  // so a host must not take it for a failure.
  EXPECT_EQ(effect_->processor->setProcessing(1), kNotImplemented);
  EXPECT_EQ(effect_->processor->getLatencySamples(), 0u);
  EXPECT_EQ(effect_->processor->getTailSamples(), 0u);
  EXPECT_EQ(effect_->component->setActive(0), kResultOk);
}

}  // namespace
}  // namespace vst3test

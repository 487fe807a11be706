// The original Brindle's chunks as a build before the plug-in family stored them
// (tests/vst2/fixtures, StoredBrindleState.h): this build loads them with the
// same values, saves them again byte for byte, and renders what that build
// rendered from them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/vst2/StoredBrindleState.h"

namespace vst2test {
namespace {

using stored::ReadFile;

const std::string kFolder = BRINDLE_VST2_FIXTURES;

class Vst2StoredState : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(BrindleModule().Loaded()) << BrindleModule().Error();
    program = ReadFile(kFolder + "/" + stored::kProgramFile);
    bank = ReadFile(kFolder + "/" + stored::kBankFile);
    ASSERT_EQ(program.size(), 72u);
    ASSERT_EQ(bank.size(), 174u);
  }
  std::unique_ptr<Vst2Instance> Opened() {
    auto instance = std::make_unique<Vst2Instance>(BrindleModule().Entry());
    instance->Start(44100.0f, 256);
    return instance;
  }
  static void ExpectDisplays(Vst2Instance& instance, const char* const (&displays)[8]) {
    for (int i = 0; i < 8; ++i) EXPECT_EQ(instance.Text(vst2::op::kGetParamDisplay, i), displays[i]) << i;
  }

  std::vector<uint8_t> program, bank;
};

TEST_F(Vst2StoredState, ProgramAndBankChunksFromBeforeLoadWithTheSameValues) {
  auto from_program = Opened();
  EXPECT_EQ(from_program->SetChunk(1, program), 1);
  ExpectDisplays(*from_program, stored::kProgramDisplays);
  EXPECT_EQ(from_program->GetChunk(1), program) << "saved again byte for byte";

  auto from_bank = Opened();
  EXPECT_EQ(from_bank->SetChunk(0, bank), 1);
  EXPECT_EQ(from_bank->GetChunk(0), bank) << "saved again byte for byte";
  EXPECT_EQ(from_bank->Dispatch(vst2::op::kGetProgram), 0);
  EXPECT_EQ(from_bank->Text(vst2::op::kGetProgramNameIndexed, 0), "Serial Shaper");
  EXPECT_EQ(from_bank->Text(vst2::op::kGetProgramNameIndexed, 1), "Parallel Shaper");
  ExpectDisplays(*from_bank, stored::kProgramDisplays);
  from_bank->Dispatch(vst2::op::kSetProgram, 0, 1);
  ExpectDisplays(*from_bank, stored::kBankDisplays);
}

// The renders come from the C library's exp, sin, pow and log10, whose last bits
// differ on other systems: Linux only (tests/windows/linux-only-tests.txt).
TEST_F(Vst2StoredState, ChunksFromBeforeRenderWhatTheyRenderedThen) {
  const std::vector<uint8_t> text = ReadFile(kFolder + "/" + stored::kRendersFile);
  const stored::Renders expected = stored::ParseRenders(std::string(text.begin(), text.end()));
  ASSERT_EQ(expected.checksums.size(), 5u);
  const stored::Renders rendered = stored::RenderFixtures(BrindleModule(), program, bank, &expected);
  EXPECT_EQ(stored::FormatRenders(rendered), stored::FormatRenders(expected));
}

}  // namespace
}  // namespace vst2test

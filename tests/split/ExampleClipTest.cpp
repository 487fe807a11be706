/*
 * Guards the example clip in the source tree: it must match the generator's output byte for byte,
 * and have the format, length and peak level expected of it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/split/TempFolder.h"
#include "tools/brindle-split/AudioFile.h"

namespace split {
namespace {

TEST(ExampleClip, TheCommittedFileIsWhatTheGeneratorWrites) {
  testing::TempFolder folder;
  // Single quotes keep paths with spaces in one piece for the shell.
  const std::string command = std::string("'") + EXAMPLE_GEN_PATH + "' '" + (folder / "clip.wav") + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string generated = testing::ReadText(folder / "clip.wav");
  const std::string committed = testing::ReadText(COMMITTED_EXAMPLE_PATH);
  ASSERT_FALSE(committed.empty());
  // Compared inside EXPECT_TRUE, so a mismatch prints the hint and not the bytes of both files.
  EXPECT_TRUE(generated == committed) << "regenerate with: cmake --build BUILD --target regenerate-example";
}

TEST(ExampleClip, IsAShortStereoSixteenBitClip) {
  AudioReader reader(COMMITTED_EXAMPLE_PATH);
  EXPECT_EQ(reader.Format(), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  EXPECT_EQ(reader.Channels(), 2);
  EXPECT_EQ(reader.SampleRate(), 44100);
  EXPECT_EQ(reader.Frames(), 6 * 44100);
  // One double per channel and frame: 264600 frames need 529200.
  std::vector<double> samples(static_cast<size_t>(reader.Frames()) * 2);
  ASSERT_EQ(reader.Read(samples.data(), reader.Frames()), reader.Frames());
  double peak = 0.0;
  for (double s : samples) peak = std::max(peak, std::abs(s));
  // 10^(-1/20) is about 0.8913.
  EXPECT_NEAR(peak, 0.891, 0.001);  // -1 dBFS
}

}  // namespace
}  // namespace split

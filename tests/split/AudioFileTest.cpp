/*
 * Sends samples through real files in a temporary folder and checks what comes back. They go out
 * through an AudioWriter on a PendingFile's descriptor, and a fresh AudioReader then opens the
 * committed path, so both directions have to agree. The remaining tests cover clipping, the
 * wording of refusals and the helpers that describe a format.
 */
#include "tools/brindle-split/AudioFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/split/TempFolder.h"
#include "tools/brindle-split/PendingFile.h"
#include "tools/brindle-split/SplitError.h"

namespace split {
namespace {

using testing::TempFolder;

// The reader opens its file in the constructor, so building one is enough to provoke a refusal. An
// empty result means the file opened.
std::string ErrorOf(const std::string& path) {
  try {
    AudioReader reader(path);
  } catch (const SplitError& error) {
    return error.what();
  }
  return "";
}

// Samples are interleaved, so their number must be a multiple of channels. Closing the writer
// comes before the commit, so nothing is left to write once the file has its final name.
void WriteFile(const std::string& path, int format, int channels, std::vector<double> samples) {
  PendingFile file(path);
  SF_INFO info{};
  info.samplerate = 48000;
  info.channels = channels;
  info.format = format;
  AudioWriter writer(file.Descriptor(), path, info);
  writer.Write(samples.data(), static_cast<int64_t>(samples.size()) / channels);
  writer.Close();
  file.Commit();
}

struct RoundTrip {
  int format;
  double full_scale;  // the grid the samples sit on; 0 for float formats
};

class AudioRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(AudioRoundTrip, IntegerSamplesComeBackBitForBit) {
  const RoundTrip& c = GetParam();
  TempFolder folder;
  // Float formats have no grid and borrow the 16-bit one, whose values a 32-bit float holds
  // exactly.
  const double scale = c.full_scale > 0.0 ? c.full_scale : 32768.0;
  // Both ends of the range, zero, and values between.
  std::vector<double> samples = {-1.0, (scale - 1) / scale, 0.0, 0.5, -0.25, 1.0 / scale,
                                 -3.0 / scale, 12345.0 / 32768.0};
  WriteFile(folder / "x", c.format, 2, samples);

  AudioReader reader(folder / "x");
  EXPECT_EQ(reader.Format(), c.format);
  EXPECT_EQ(reader.Channels(), 2);
  EXPECT_EQ(reader.SampleRate(), 48000);
  EXPECT_EQ(reader.Frames(), 4);
  std::vector<double> back(20, 99.0);  // room for the 10 frames asked for
  // Asking for 10 frames of 4 gives a short count; the read after it gives 0 for the end of the
  // file.
  EXPECT_EQ(reader.Read(back.data(), 10), 4);
  // Exact equality holds because each sample lies on the format's grid: 12345/32768 is
  // 3160320/8388608 in 24 bits.
  for (size_t i = 0; i < samples.size(); ++i) EXPECT_EQ(back[i], samples[i]) << i;
  EXPECT_EQ(reader.Read(back.data(), 10), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, AudioRoundTrip,
    ::testing::Values(RoundTrip{SF_FORMAT_WAV | SF_FORMAT_PCM_16, 32768.0},
                      RoundTrip{SF_FORMAT_WAV | SF_FORMAT_PCM_24, 8388608.0},
                      RoundTrip{SF_FORMAT_WAV | SF_FORMAT_PCM_32, 2147483648.0},
                      RoundTrip{SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 32768.0},
                      RoundTrip{SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 32768.0},
                      RoundTrip{SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 8388608.0},
                      RoundTrip{SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0.0},
                      RoundTrip{SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 0.0}));

TEST(AudioWriter, ClipsInsteadOfWrapping) {
  TempFolder folder;
  // Unclipped, 1.5 would be 49152, which wraps to -16384 in 16 bits and would read back as -0.5.
  WriteFile(folder / "x.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, {1.5, -1.5});
  AudioReader reader(folder / "x.wav");
  std::vector<double> back(2);
  ASSERT_EQ(reader.Read(back.data(), 2), 2);
  EXPECT_EQ(back[0], 32767.0 / 32768.0);
  EXPECT_EQ(back[1], -1.0);
}

TEST(AudioReader, RefusalsSayWhy) {
  TempFolder folder;
  folder.WriteText("notes.txt", "this is not audio, just some words in a file\n");
  folder.WriteText("empty.wav", "");
  // Without the folder, the check on it would meet the message for a missing file.
  ASSERT_EQ(mkdir((folder / "sub").c_str(), 0755), 0);
  EXPECT_NE(ErrorOf(folder / "missing.wav").find("cannot open \"" + folder.Path() +
                                                  "/missing.wav\": No such file or directory"),
            std::string::npos);
  EXPECT_NE(ErrorOf(folder / "sub").find("is a folder, not an audio file"), std::string::npos);
  EXPECT_NE(ErrorOf(folder / "notes.txt").find("is not an audio file libsndfile can read ("),
            std::string::npos)
      << ErrorOf(folder / "notes.txt");
  EXPECT_NE(ErrorOf(folder / "empty.wav").find("is not an audio file libsndfile can read"),
            std::string::npos);
}

TEST(DescribeFormat, NamesContainerAndEncoding) {
  EXPECT_EQ(DescribeFormat(SF_FORMAT_WAV | SF_FORMAT_PCM_16), "WAV (Microsoft), Signed 16 bit PCM");
  // A lossy encoding has no integer grid, hence 0; 8 bits give 2^7 = 128.
  EXPECT_EQ(RawFullScaleFor(SF_FORMAT_OGG | SF_FORMAT_VORBIS), 0.0);
  EXPECT_EQ(RawFullScaleFor(SF_FORMAT_WAV | SF_FORMAT_PCM_U8), 128.0);
}

}  // namespace
}  // namespace split

/*
 * Writes small and large audio files, reads them back and compares samples, error messages and
 * whole files byte by byte. Samples go through AudioWriter into the descriptor of a PendingFile,
 * then Close, then Commit; only after that is the path opened, by AudioReader or as raw bytes. The
 * larger tests take a libsndfile format code and run the code twice over the same deterministic
 * samples: writing is held against files made by plain libsndfile calls, and reading by channel
 * against interleaved reading. Each test has a TempFolder of its own where it needs files, so
 * nothing is shared between them.
 */
#include "tools/brindle-split/AudioFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "tests/split/TempFolder.h"
#include "tools/brindle-split/PendingFile.h"
#include "tools/brindle-split/SplitError.h"

namespace split {
namespace {

using testing::TempFolder;

// Opening alone is tried; the reader is dropped at once. An empty answer means that the file
// opened, so a search for a phrase in it fails the test. Exceptions other than SplitError pass
// through.
std::string ErrorOf(const std::string& path) {
  try {
    AudioReader reader(path);
  } catch (const SplitError& error) {
    return error.what();
  }
  return "";
}

// The samples are interleaved, and the division by the channel count turns them into frames: 8
// samples in 2 channels make 4. The vector comes by value, so the caller's samples stay as they
// are whatever Write does with the buffer.
void WriteFile(const std::string& path, int format, int channels, std::vector<double> samples) {
  PendingFile file(path);
  SF_INFO info{};
  info.samplerate = 48000;
  info.channels = channels;
  info.format = format;
  AudioWriter writer(file.Descriptor(), path, info);
  writer.Write(samples.data(), static_cast<int64_t>(samples.size()) / channels);
  // Close comes before Commit, so that the writer has sent out what it still holds before the file
  // counts as finished.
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
  // A float format has a full scale of 0, which can't be divided by. It borrows the 16 bit grid,
  // whose steps a float holds exactly, so that equality can be asked for there too.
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
  // More frames are asked for than the file has: the answer is the 4 there are, and the next call,
  // at the end, answers 0 rather than failing.
  EXPECT_EQ(reader.Read(back.data(), 10), 4);
  for (size_t i = 0; i < samples.size(); ++i) EXPECT_EQ(back[i], samples[i]) << i;
  EXPECT_EQ(reader.Read(back.data(), 10), 0);
}

// The full scale of an integer format is two to the power of its bits less one: 32768 for 16 bits,
// 8388608 for 24, 2147483648 for 32. The highest sample is one step below 1.0, the lowest exactly
// -1.0.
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

// In 16 bits 1.5 would be 49152, which wraps to -16384 and reads as -0.5. It has to stop at 32767
// instead, and -1.5 at -32768, which reads as -1.0.
TEST(AudioWriter, ClipsInsteadOfWrapping) {
  TempFolder folder;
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
  ASSERT_EQ(mkdir((folder / "sub").c_str(), 0755), 0);
  EXPECT_NE(ErrorOf(folder / "missing.wav").find("cannot open \"" + folder.Path() +
                                                  "/missing.wav\": No such file or directory"),
            std::string::npos);
  EXPECT_NE(ErrorOf(folder / "sub").find("is a folder, not an audio file"), std::string::npos);
  // The open bracket belongs to the phrase: a reason is to follow it. On failure the whole message
  // is printed.
  EXPECT_NE(ErrorOf(folder / "notes.txt").find("is not an audio file libsndfile can read ("),
            std::string::npos)
      << ErrorOf(folder / "notes.txt");
  EXPECT_NE(ErrorOf(folder / "empty.wav").find("is not an audio file libsndfile can read"),
            std::string::npos);
}

// The raw full scale is 0 for an encoding without integer steps, such as Vorbis. The tests below
// use that 0 to mean that samples are neither rounded nor scaled. Unsigned 8 bit counts as 128
// steps to either side of its middle.
TEST(DescribeFormat, NamesContainerAndEncoding) {
  EXPECT_EQ(DescribeFormat(SF_FORMAT_WAV | SF_FORMAT_PCM_16), "WAV (Microsoft), Signed 16 bit PCM");
  EXPECT_EQ(RawFullScaleFor(SF_FORMAT_OGG | SF_FORMAT_VORBIS), 0.0);
  EXPECT_EQ(RawFullScaleFor(SF_FORMAT_WAV | SF_FORMAT_PCM_U8), 128.0);
}

// Reads in binary, so that no byte is translated. A file that can't be opened gives an empty
// string, not an error.
std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The writer buffers libsndfile's writes itself; the file is to be the one
// libsndfile writes through the descriptor on its own, byte for byte, with
// the writer's settings, in pieces that fill, split and pass the buffer.
class WriterBytes : public ::testing::TestWithParam<int> {};

TEST_P(WriterBytes, AreLibsndfilesOwn) {
  const int format = GetParam();
  TempFolder folder;
  SF_INFO info{};
  info.samplerate = 44100;
  info.channels = 2;
  info.format = format;
  const double scale = RawFullScaleFor(format);
  // Whole steps of the grid (as the stems are), a few beyond full scale; with
  // noise, so that FLAC too passes the buffer a few times.
  const auto sample = [&](int64_t i) {
    // The noise depends on the index alone, so each pass over the pieces makes the same samples
    // again. The shift leaves 24 bits; divided by 16777216 they lie from 0 to just below 1, which
    // makes the noise run from -0.05 to just below 0.05.
    const uint64_t hash = static_cast<uint64_t>(i) * 0x9e3779b97f4a7c15ull;
    const double noise = 0.1 * (static_cast<double>(hash >> 40) / 16777216.0 - 0.5);
    // Sine and noise together stay within 0.85. The extra 0.3 at one index in 5000 can lift a
    // sample to about 1.15, so that clipping is tested as well.
    const double value =
        0.8 * std::sin(0.001 * static_cast<double>(i)) + noise + (i % 5000 == 7 ? 0.3 : 0.0);
    return scale > 0.0 ? std::nearbyint(value * scale) / scale : value;
  };
  // The pieces add up to 1114171 frames, or 2228342 samples. Even at one byte a sample that is
  // above the 1 MiB asked for at the end.
  const int64_t pieces[] = {1, 4095, 70000, 300000, 3, 131072, 9000, 600000};

  PendingFile pending(folder / "buffered");
  AudioWriter writer(pending.Descriptor(), "buffered", info);
  // Counts interleaved samples, not frames, hence the steps of twice the frames.
  int64_t position = 0;
  for (const int64_t frames : pieces) {
    std::vector<double> samples(static_cast<size_t>(frames) * 2);
    for (int64_t i = 0; i < frames * 2; ++i) samples[static_cast<size_t>(i)] = sample(position + i);
    writer.Write(samples.data(), frames);
    position += frames * 2;
  }
  writer.Close();
  pending.Commit();

  // The same samples as whole steps from one array per channel, where the
  // format takes them (and else through Write), the beyond full scale ones
  // held as StemStorage::Fit holds them; and, where it takes steps, one
  // piece with a NaN, which WriteChannels leaves to Write (of integers).
  const auto held = [&](int64_t i) {
    // In 16 bits a sample of 1.1 is rounded to 36045 steps and held at 32767. Float samples pass
    // unchanged, also beyond 1.0.
    return scale > 0.0 ? std::clamp(sample(i), -1.0, (scale - 1.0) / scale) : sample(i);
  };
  PendingFile stepped_file(folder / "stepped");
  AudioWriter stepped(stepped_file.Descriptor(), "stepped", info);
  const bool takes_steps = stepped.TakesChannels();
  const int subtype = format & SF_FORMAT_SUBMASK;
  const int major = format & SF_FORMAT_TYPEMASK;
  // Pins down which formats take channel arrays. Without it, a writer that always declined would
  // go through Write below and still give the right bytes.
  EXPECT_EQ(takes_steps, (major == SF_FORMAT_WAV || major == SF_FORMAT_W64) &&
                             (subtype == SF_FORMAT_PCM_16 || subtype == SF_FORMAT_PCM_24 ||
                              subtype == SF_FORMAT_PCM_32 || subtype == SF_FORMAT_FLOAT));
  const bool integers = RawFullScaleFor(format) > 0.0;
  position = 0;
  for (const int64_t frames : pieces) {
    std::vector<double> left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames));
    for (int64_t i = 0; i < frames; ++i) {
      left[static_cast<size_t>(i)] = held(position + 2 * i);
      right[static_cast<size_t>(i)] = held(position + 2 * i + 1);
    }
    const bool nan_piece = takes_steps && frames == 9000;
    // With the NaN in it, the 9000 frame piece is refused for integer formats but still taken for
    // float. Formats that don't take steps get no NaN at all.
    const bool whole = !(nan_piece && integers);
    if (nan_piece) right[4000] = std::numeric_limits<double>::quiet_NaN();
    const double* channels[] = {left.data(), right.data()};
    EXPECT_EQ(stepped.WriteChannels(channels, frames), takes_steps && whole) << frames;
    // After a refusal the same piece goes through Write. That gives the right file only if the
    // refused call has put nothing into it, which the byte comparison checks.
    if (!takes_steps || !whole) {
      std::vector<double> mixed(static_cast<size_t>(frames) * 2);
      for (int64_t i = 0; i < frames; ++i) {
        mixed[static_cast<size_t>(2 * i)] = left[static_cast<size_t>(i)];
        mixed[static_cast<size_t>(2 * i + 1)] = right[static_cast<size_t>(i)];
      }
      stepped.Write(mixed.data(), frames);
    }
    position += frames * 2;
  }
  stepped.Close();
  stepped_file.Commit();

  SF_INFO plain_info = info;
  const int fd = open((folder / "plain").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  // SF_TRUE hands the descriptor to libsndfile, so sf_close closes it and the test must not.
  SNDFILE* plain = sf_open_fd(fd, SFM_WRITE, &plain_info, SF_TRUE);
  ASSERT_NE(plain, nullptr) << sf_strerror(nullptr);
  // And the held samples, the NaN too, as libsndfile writes them itself.
  SF_INFO held_info = info;
  const int held_fd = open((folder / "plain-held").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(held_fd, 0);
  SNDFILE* plain_held = sf_open_fd(held_fd, SFM_WRITE, &held_info, SF_TRUE);
  ASSERT_NE(plain_held, nullptr) << sf_strerror(nullptr);
  for (SNDFILE* file : {plain, plain_held}) {
    // With normalisation off, libsndfile takes doubles as integer steps, so the test multiplies by
    // the scale itself: 0.5 goes in as 16384 for 16 bits. Float formats keep the default and a
    // factor of 1.
    if (scale > 0.0) sf_command(file, SFC_SET_NORM_DOUBLE, nullptr, SF_FALSE);
    // Without clipping, the samples beyond full scale could wrap round in integer formats.
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    // The PEAK chunk carries a time stamp, so two files written at different moments could differ
    // in it.
    sf_command(file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
  }
  const double to_file = scale > 0.0 ? scale : 1.0;
  position = 0;
  for (const int64_t frames : pieces) {
    std::vector<double> samples(static_cast<size_t>(frames) * 2), held_samples(samples.size());
    for (int64_t i = 0; i < frames * 2; ++i) {
      samples[static_cast<size_t>(i)] = sample(position + i) * to_file;
      held_samples[static_cast<size_t>(i)] = held(position + i) * to_file;
    }
    // Frame 4000 of the right channel is interleaved sample 8001, the same place as right[4000] in
    // the stepped file.
    if (takes_steps && frames == 9000) held_samples[2 * 4000 + 1] = std::numeric_limits<double>::quiet_NaN();
    ASSERT_EQ(sf_writef_double(plain, samples.data(), frames), frames);
    ASSERT_EQ(sf_writef_double(plain_held, held_samples.data(), frames), frames);
    position += frames * 2;
  }
  // The files are complete only once closed, so this comes before their bytes are read.
  ASSERT_EQ(sf_close(plain), 0);
  ASSERT_EQ(sf_close(plain_held), 0);

  const std::string written = Contents(folder / "buffered");
  // Also rules out that two empty strings compare as equal.
  EXPECT_GT(written.size(), size_t{1} << 20);
  // Compared inside EXPECT_TRUE, so that a mismatch prints the size and not megabytes of binary
  // data.
  EXPECT_TRUE(written == Contents(folder / "plain")) << written.size();
  const std::string written_steps = Contents(folder / "stepped");
  EXPECT_TRUE(written_steps == Contents(folder / "plain-held")) << written_steps.size();
}

INSTANTIATE_TEST_SUITE_P(
    Formats, WriterBytes,
    ::testing::Values(SF_FORMAT_WAV | SF_FORMAT_PCM_16, SF_FORMAT_WAV | SF_FORMAT_PCM_24,
                      SF_FORMAT_WAV | SF_FORMAT_PCM_32, SF_FORMAT_WAV | SF_FORMAT_FLOAT,
                      SF_FORMAT_WAV | SF_FORMAT_PCM_U8, SF_FORMAT_AIFF | SF_FORMAT_PCM_24,
                      SF_FORMAT_W64 | SF_FORMAT_DOUBLE, SF_FORMAT_FLAC | SF_FORMAT_PCM_24,
                      SF_FORMAT_FLAC | SF_FORMAT_PCM_16));

// A write the buffer sends out and the device refuses is an error with the
// system's reason, whether it shows in Write or only in Close.
TEST(AudioWriter, AFullDeviceSaysSo) {
  // On Linux this device refuses writes with the "no space" error. Where it is absent or can't
  // seek, the test is skipped.
  const int fd = open("/dev/full", O_WRONLY | O_CLOEXEC);
  if (fd < 0 || lseek(fd, 0, SEEK_CUR) < 0) GTEST_SKIP() << "no seekable /dev/full";
  SF_INFO info{};
  info.samplerate = 48000;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  std::string message;
  try {
    AudioWriter writer(fd, "full.wav", info);
    std::vector<double> samples(1 << 20, 0.25);
    // Four times 1048576 samples of 2 bytes make 8 MiB. Write and Close are both inside the try,
    // since either may be the one to throw.
    for (int i = 0; i < 4; ++i) writer.Write(samples.data(), static_cast<int64_t>(samples.size()));
    writer.Close();
  } catch (const SplitError& error) {
    message = error.what();
  }
  // The descriptor was opened here and is closed here, after the writer has gone with the end of
  // the try block.
  close(fd);
  EXPECT_NE(message.find("cannot write \"full.wav\": No space left on device"), std::string::npos)
      << message;
}

// Reading the channels' arrays from the file's bytes gives what Read and
// SilenceNonFinite give, de-interleaved: the samples bit for bit, the frame
// counts, the non-finite tally; for files with text chunks after the data,
// and for one cut short in the middle of a frame.
class ReaderChannels : public ::testing::TestWithParam<int> {};

TEST_P(ReaderChannels, AreReadAndSilencedSamples) {
  const int format = GetParam();
  const bool is_float = (format & SF_FORMAT_SUBMASK) == SF_FORMAT_FLOAT;
  const double scale = RawFullScaleFor(format);
  TempFolder folder;
  const int channels = 3;
  const int64_t frames = 70001;
  std::vector<double> samples(static_cast<size_t>(frames * channels));
  for (size_t i = 0; i < samples.size(); ++i) {
    const double value = 0.9 * std::sin(0.37 * static_cast<double>(i));
    samples[i] = scale > 0.0 ? std::nearbyint(value * scale) / scale : value;
  }
  // An end of the range: the lowest step for integers, and for float a value beyond full scale.
  samples[0] = scale > 0.0 ? -1.0 : 1.5;
  if (is_float) {
    // Frame 5000 has two bad samples, in channels 1 and 2, and frame 60000 one in channel 0. In
    // interleaved order the infinity in channel 1 is the first, though it is set second here.
    samples[3 * 5000 + 2] = std::numeric_limits<double>::quiet_NaN();
    samples[3 * 5000 + 1] = std::numeric_limits<double>::infinity();
    samples[3 * 60000] = -std::numeric_limits<double>::infinity();
  }
  {
    PendingFile file(folder / "x");
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels = channels;
    info.format = format;
    AudioWriter writer(file.Descriptor(), "x", info);
    // Write gets a temporary copy, which lives until the call is over; the samples are needed
    // unchanged for the titled file.
    writer.Write(std::vector<double>(samples).data(), frames);
    writer.Close();
    file.Commit();
  }
  // The same samples with a text chunk after the data (set once they are
  // written), and the first file cut short in the middle of a frame.
  {
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels = channels;
    info.format = format;
    SNDFILE* titled = sf_open((folder / "titled").c_str(), SFM_WRITE, &info);
    ASSERT_NE(titled, nullptr) << sf_strerror(nullptr);
    if (scale > 0.0) sf_command(titled, SFC_SET_NORM_DOUBLE, nullptr, SF_FALSE);
    sf_command(titled, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    std::vector<double> scaled = samples;
    for (double& value : scaled) value *= scale > 0.0 ? scale : 1.0;
    ASSERT_EQ(sf_writef_double(titled, scaled.data(), frames), frames);
    sf_set_string(titled, SF_STR_TITLE, "a title after the data");
    ASSERT_EQ(sf_close(titled), 0);
  }
  const std::string whole = Contents(folder / "x");
  // Cuts off 1001 bytes, no multiple of the 6, 9 or 12 bytes that a frame of 3 channels takes
  // here, while the header still tells of the full length. The temporary stream closes at the end
  // of the statement, so the file is complete before a reader opens it.
  std::ofstream(folder / "cut", std::ios::binary) << whole.substr(0, whole.size() - 1000 - 1);

  for (const std::string name : {"x", "titled", "cut"}) {
    SCOPED_TRACE(name);
    // Two readers on one file, each with its own place in it, go forward side by side. They are
    // compared with each other, not with the samples written.
    AudioReader plain(folder / name);
    AudioReader direct(folder / name);
    ASSERT_TRUE(direct.TakesChannels());
    NonFiniteTally plain_tally, direct_tally;
    int64_t position = 0;
    // The first three pieces reach frame 34096 and the fourth finds only 35905 of its 50000 in a
    // whole file. The fifth then reads at the end and gets 0.
    for (const int64_t piece : {int64_t{1}, int64_t{4095}, int64_t{30000}, int64_t{50000}, int64_t{50000}}) {
      // No sample written is as large as 7.0, so a place that only one of the readers leaves
      // unfilled shows as a difference.
      std::vector<double> mixed(static_cast<size_t>(piece * channels), 7.0);
      std::vector<std::vector<double>> lanes(channels, std::vector<double>(static_cast<size_t>(piece), 7.0));
      double* lane_of[channels];
      for (int c = 0; c < channels; ++c) lane_of[c] = lanes[static_cast<size_t>(c)].data();
      const int64_t read = plain.Read(mixed.data(), piece);
      // Reading and silencing are two steps here and one in ReadChannels. Both get the position,
      // so that the tally can name a frame of the file and not of the piece.
      SilenceNonFinite(mixed.data(), read, channels, position, plain_tally);
      ASSERT_EQ(direct.ReadChannels(lane_of, piece, position, direct_tally), read) << piece;
      for (int64_t i = 0; i < read; ++i) {
        for (int c = 0; c < channels; ++c) {
          const double a = mixed[static_cast<size_t>(i * channels + c)];
          const double b = lanes[static_cast<size_t>(c)][static_cast<size_t>(i)];
          // Compares bits, since == would take -0.0 and 0.0 for the same and a NaN as different
          // from itself.
          ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << position + i << " " << c << ": " << a << " " << b;
        }
      }
      position += read;
    }
    EXPECT_EQ(direct_tally.count, plain_tally.count);
    EXPECT_EQ(direct_tally.first_frame, plain_tally.first_frame);
    EXPECT_EQ(direct_tally.first_channel, plain_tally.first_channel);
    EXPECT_EQ(direct.EndReason(), plain.EndReason());
    if (name == "cut") {
      // The shortest frames have 6 bytes, so 1001 bytes cost about 167 frames at most. The bounds
      // hold for the longer frames too, which lose fewer.
      EXPECT_LT(position, frames);
      EXPECT_GT(position, frames - 1000);
    } else {
      EXPECT_EQ(position, frames);
    }
  }
}

// Each format listed here must be one whose channels the reader takes directly, as the test
// asserts that first.
INSTANTIATE_TEST_SUITE_P(
    Formats, ReaderChannels,
    ::testing::Values(SF_FORMAT_WAV | SF_FORMAT_PCM_16, SF_FORMAT_WAV | SF_FORMAT_PCM_24,
                      SF_FORMAT_WAV | SF_FORMAT_PCM_32, SF_FORMAT_WAV | SF_FORMAT_FLOAT,
                      SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, SF_FORMAT_W64 | SF_FORMAT_FLOAT,
                      SF_FORMAT_RF64 | SF_FORMAT_PCM_16));

}  // namespace
}  // namespace split

#include "tools/brindle-split/StemFit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tools/brindle-split/SplitError.h"
#include "tools/brindle-split/StemSamples.h"

namespace split {
namespace {

struct FitCase {
  const char* name;
  int stem;
  int input;
  bool lossy, fewer_bits, bounded, input_unbounded;
};

void PrintTo(const FitCase& c, std::ostream* out) { *out << c.name; }

class FitOfCases : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitOfCases, SayWhatTheStemsCannotHold) {
  const FitCase& c = GetParam();
  const StemFit fit = FitOf(SF_FORMAT_WAV | c.stem, SF_FORMAT_WAV | c.input);
  EXPECT_EQ(fit.lossy, c.lossy);
  EXPECT_EQ(fit.fewer_bits, c.fewer_bits);
  EXPECT_EQ(fit.bounded, c.bounded);
  EXPECT_EQ(fit.input_unbounded, c.input_unbounded);
  EXPECT_EQ(fit.Exact(), !c.lossy && !c.fewer_bits && !(c.bounded && c.input_unbounded));
}

INSTANTIATE_TEST_SUITE_P(
    Table, FitOfCases,
    ::testing::Values(
        FitCase{"same_16", SF_FORMAT_PCM_16, SF_FORMAT_PCM_16, false, false, true, false},
        FitCase{"finer_24", SF_FORMAT_PCM_24, SF_FORMAT_PCM_16, false, false, true, false},
        FitCase{"coarser_16", SF_FORMAT_PCM_16, SF_FORMAT_PCM_24, false, true, true, false},
        FitCase{"float_holds_24", SF_FORMAT_FLOAT, SF_FORMAT_PCM_24, false, false, false, false},
        FitCase{"float_rounds_32", SF_FORMAT_FLOAT, SF_FORMAT_PCM_32, false, true, false, false},
        FitCase{"float_rounds_double", SF_FORMAT_FLOAT, SF_FORMAT_DOUBLE, false, true, false, true},
        FitCase{"double_holds_all", SF_FORMAT_DOUBLE, SF_FORMAT_PCM_32, false, false, false, false},
        FitCase{"integers_from_float", SF_FORMAT_PCM_32, SF_FORMAT_FLOAT, false, true, true, true},
        FitCase{"integers_from_mp3", SF_FORMAT_PCM_24, SF_FORMAT_MPEG_LAYER_III, false, true, true, true},
        FitCase{"float_from_ogg", SF_FORMAT_FLOAT, SF_FORMAT_VORBIS, false, false, false, true},
        FitCase{"16_from_ulaw", SF_FORMAT_PCM_16, SF_FORMAT_ULAW, false, false, true, false},
        FitCase{"mp3_stems", SF_FORMAT_MPEG_LAYER_III, SF_FORMAT_PCM_16, true, false, true, false},
        FitCase{"opus_from_float", SF_FORMAT_OPUS, SF_FORMAT_FLOAT, true, false, true, true}),
    [](const ::testing::TestParamInfo<FitCase>& info) { return std::string(info.param.name); });

SF_INFO Input(int format) {
  SF_INFO info{};
  info.format = format;
  info.channels = 1;
  info.samplerate = 48000;
  return info;
}

TEST(CheckStemFit, RefusesUnlessAccepted) {
  const SF_INFO wide = Input(SF_FORMAT_WAV | SF_FORMAT_PCM_24);
  const SF_INFO hot = Input(SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  const int narrow = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  StemAcceptance none;
  StemAcceptance bits;
  bits.fewer_bits = true;
  StemAcceptance all = bits;
  all.clipping = true;
  EXPECT_THROW(CheckStemFit("a", wide, std::nullopt, narrow, none), SplitError);
  EXPECT_NO_THROW(CheckStemFit("a", wide, std::nullopt, narrow, bits));
  // A stated peak within full scale, or none stated: the render finds out.
  EXPECT_NO_THROW(CheckStemFit("a", hot, 1.0, narrow, bits));
  EXPECT_NO_THROW(CheckStemFit("a", hot, std::nullopt, narrow, bits));
  EXPECT_THROW(CheckStemFit("a", hot, 1.2, narrow, bits), SplitError);
  EXPECT_NO_THROW(CheckStemFit("a", hot, 1.2, narrow, all));
  // Float stems hold it all.
  EXPECT_NO_THROW(CheckStemFit("a", hot, 8.0, SF_FORMAT_WAV | SF_FORMAT_FLOAT, none));
}

// One channel fitted to a 16 bit grid: the clips it counted.
ClipTally FitOnce(const StemStorage& storage, std::vector<double> input, std::vector<double> transient,
                  std::vector<double> sustain, int64_t first_frame = 0) {
  ClipTally clipped;
  DitherNoise noise;
  storage.Fit(input.data(), transient.data(), sustain.data(), static_cast<int64_t>(input.size()),
              first_frame, 0, clipped, noise);
  return clipped;
}

TEST(StemStorageFit, CountsWhatTheGridCannotHold) {
  const StemStorage grid(SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  // Within full scale: nothing.
  EXPECT_EQ(FitOnce(grid, {0.5, -0.9}, {0.2, -0.4}, {0.3, -0.5}).count, 0);
  // An input beyond it, and a transient that overshoots an input within it
  // (0.9 is a sustain of -0.3 and a transient of 1.2).
  const ClipTally clipped = FitOnce(grid, {0.1, 1.4, 0.9}, {0.0, 0.7, 1.2}, {0.1, 0.7, -0.3}, 100);
  EXPECT_EQ(clipped.count, 2);
  EXPECT_EQ(clipped.first_frame, 101);
  // Floats hold it; a lossy codec is sent it, and counts it.
  EXPECT_EQ(FitOnce(StemStorage(SF_FORMAT_WAV | SF_FORMAT_FLOAT), {1.4}, {0.7}, {0.7}).count, 0);
  EXPECT_EQ(FitOnce(StemStorage(SF_FORMAT_OGG | SF_FORMAT_VORBIS), {1.4, 2.0}, {0.2, 1.2}, {1.2, 0.8}).count, 2);
}

TEST(StemStorageFit, DitherStaysWithinAStepAndRepeats) {
  const StemStorage dithered(SF_FORMAT_WAV | SF_FORMAT_PCM_16, true);
  const int64_t frames = 4096;
  std::vector<double> input(frames);
  for (int64_t i = 0; i < frames; ++i) input[static_cast<size_t>(i)] = 0.3 * std::sin(0.01 * i) + 1e-6;
  const auto fit = [&](std::vector<double>& transient, std::vector<double>& sustain) {
    transient.assign(frames, 0.0);
    sustain = input;
    for (double& s : sustain) s *= 0.5;
    ClipTally clipped;
    DitherNoise noise(3);
    dithered.Fit(input.data(), transient.data(), sustain.data(), frames, 0, 3, clipped, noise);
    return clipped.count;
  };
  std::vector<double> t1, s1, t2, s2;
  EXPECT_EQ(fit(t1, s1), 0);
  fit(t2, s2);
  EXPECT_EQ(t1, t2);
  EXPECT_EQ(s1, s2);
  double worst = 0.0, total = 0.0;
  for (size_t i = 0; i < input.size(); ++i) {
    const double error = t1[i] + s1[i] - input[i];
    worst = std::max(worst, std::fabs(error));
    total += error;
  }
  // TPDF reaches past half a step, never past a step and a half; no bias.
  EXPECT_GT(worst, 0.5 / 32768.0);
  EXPECT_LE(worst, 1.5 / 32768.0);
  EXPECT_LT(std::fabs(total / frames), 0.1 / 32768.0);
}

}  // namespace
}  // namespace split

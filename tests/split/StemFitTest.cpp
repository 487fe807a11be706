/*
 * Checks what happens when stems are written in a format that cannot hold everything the input
 * has. A table covers the judgement FitOf makes from two formats, and CheckStemFit is then tried
 * with different acceptances of the loss. The remaining tests run StemStorage on samples: they
 * count clips, bound the dither's error, and compare Fit and FitShaped with a plain reference
 * version over awkward values. Clip tallies and noise generators are passed in by the caller and
 * carry their state from one call to the next, so the comparison keeps a separate set for each
 * side.
 */
#include "tools/brindle-split/StemFit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "tools/brindle-split/AudioFile.h"
#include "tools/brindle-split/SplitError.h"
#include "tools/brindle-split/StemSamples.h"

namespace split {
namespace {

// The formats here are sample encodings only; the test adds the WAV container to both. The flags
// are the expected fields of the StemFit.
struct FitCase {
  const char* name;
  int stem;
  int input;
  bool lossy, fewer_bits, bounded, input_unbounded;
};

// GoogleTest finds this by the argument's namespace and prints the case's name instead of its raw
// bytes.
void PrintTo(const FitCase& c, std::ostream* out) { *out << c.name; }

class FitOfCases : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitOfCases, SayWhatTheStemsCannotHold) {
  const FitCase& c = GetParam();
  const StemFit fit = FitOf(SF_FORMAT_WAV | c.stem, SF_FORMAT_WAV | c.input);
  EXPECT_EQ(fit.lossy, c.lossy);
  EXPECT_EQ(fit.fewer_bits, c.fewer_bits);
  EXPECT_EQ(fit.bounded, c.bounded);
  EXPECT_EQ(fit.input_unbounded, c.input_unbounded);
  // Bounded stems alone are still exact: same_16 is bounded, but so is its input. Only an input
  // that may pass full scale makes the bound a loss.
  EXPECT_EQ(fit.Exact(), !c.lossy && !c.fewer_bits && !(c.bounded && c.input_unbounded));
}

// A float's significand has 24 bits, which is why it holds 24 bit integers exactly but has to
// round 32 bit ones and doubles.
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
  // Accepting fewer bits does not accept clipping: a stated peak of 1.2 needs its own consent,
  // while the same format passed with a peak of 1.0.
  EXPECT_THROW(CheckStemFit("a", hot, 1.2, narrow, bits), SplitError);
  EXPECT_NO_THROW(CheckStemFit("a", hot, 1.2, narrow, all));
  // Float stems hold it all.
  EXPECT_NO_THROW(CheckStemFit("a", hot, 8.0, SF_FORMAT_WAV | SF_FORMAT_FLOAT, none));
}

// One channel fitted to a 16 bit grid: the clips it counted.
ClipTally FitOnce(const StemStorage& storage, std::vector<double> input, std::vector<double> transient,
                  std::vector<double> sustain, int64_t first_frame = 0) {
  // The vectors come by value because Fit writes to the stems in place; only the tally is kept.
  // All three must be equally long, as only the input's length is passed on.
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
  // Frames count from the given 100 and the first of the three fits, so the first clip is at 100 +
  // 1.
  EXPECT_EQ(clipped.first_frame, 101);
  // Floats hold it; a lossy codec is sent it, and counts it.
  EXPECT_EQ(FitOnce(StemStorage(SF_FORMAT_WAV | SF_FORMAT_FLOAT), {1.4}, {0.7}, {0.7}).count, 0);
  // A frame counts once however many of its values overshoot: in the first both the input (1.4)
  // and the sustain (1.2) do, yet two frames give 2.
  EXPECT_EQ(FitOnce(StemStorage(SF_FORMAT_OGG | SF_FORMAT_VORBIS), {1.4, 2.0}, {0.2, 1.2}, {1.2, 0.8}).count, 2);
}

TEST(StemStorageFit, DitherStaysWithinAStepAndRepeats) {
  const StemStorage dithered(SF_FORMAT_WAV | SF_FORMAT_PCM_16, true);
  const int64_t frames = 4096;
  std::vector<double> input(frames);
  for (int64_t i = 0; i < frames; ++i) input[static_cast<size_t>(i)] = 0.3 * std::sin(0.01 * i) + 1e-6;
  // Each call starts a new generator from the same seed, so two calls must give identical stems.
  // The sustain is half the input, and the transient is left for Fit to fill.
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
    // The transient is the rounded input less the rounded sustain, so the sustain's own rounding
    // and noise cancel in the sum. What remains is the error of the input's rounding.
    const double error = t1[i] + s1[i] - input[i];
    worst = std::max(worst, std::fabs(error));
    total += error;
  }
  // TPDF reaches past half a step, never past a step and a half; no bias.
  EXPECT_GT(worst, 0.5 / 32768.0);
  EXPECT_LE(worst, 1.5 / 32768.0);
  // Single errors may reach 1.5 steps, but over 4096 frames they average out far below a tenth of
  // a step unless the noise or the rounding leans one way.
  EXPECT_LT(std::fabs(total / frames), 0.1 / 32768.0);
}

// The grid's arithmetic written plainly, with std::nearbyint and std::clamp:
// what Fit and FitShaped are to give, bit for bit, however they compute it.
void PlainFit(double scale, bool dither, const std::vector<double>& input, std::vector<double>& transient,
              std::vector<double>& sustain, int64_t first_frame, int channel, ClipTally& clipped,
              DitherNoise& noise) {
  int64_t clips = 0;
  for (size_t i = 0; i < input.size(); ++i) {
    double in_scaled = input[i] * scale;
    double held_scaled = sustain[i] * scale;
    // Two draws a frame, the input's first. The order and number of draws are part of the answer:
    // one draw more or less would shift the noise of every later sample.
    if (dither) {
      in_scaled += noise.Next();
      held_scaled += noise.Next();
    }
    // In the default rounding mode ties go to the even neighbour: 0.5 gives 0, while 1.5 and 2.5
    // both give 2.
    const double in_rounded = std::nearbyint(in_scaled);
    const double held_rounded = std::nearbyint(held_scaled);
    // The grid reaches one step less above zero than below: at a scale of 32768, an input of 1.0
    // rounds to 32768, is held at 32767 and counts as a clip.
    const double in = std::clamp(in_rounded, -scale, scale - 1.0);
    const double held = std::clamp(held_rounded, -scale, scale - 1.0);
    // Both parts can fit and their difference still not: at 32768, an input of 0.9 is 29491 and a
    // sustain of -0.3 is -9830, so the rest is 39321 and is held at 32767.
    const double rest = std::clamp(in - held, -scale, scale - 1.0);
    // NaN differs from itself, so a NaN sample counts as a clip too.
    const bool clip = in != in_rounded || held != held_rounded || rest != in - held;
    // The local count rises only on a clip. The place is noted only if neither this call nor an
    // earlier one on the same tally has clipped.
    if (clip && clips++ == 0 && clipped.count == 0) {
      clipped.first_frame = first_frame + static_cast<int64_t>(i);
      clipped.first_channel = channel;
    }
    sustain[i] = held / scale;
    transient[i] = rest / scale;
  }
  clipped.count += clips;
}

void PlainFitShaped(double scale, bool dither, std::vector<double>& shaped, int64_t first_frame,
                    int channel, ClipTally& clipped, DitherNoise& noise) {
  for (size_t i = 0; i < shaped.size(); ++i) {
    double scaled = shaped[i] * scale;
    // One draw a sample here, since there is a single signal to round.
    if (dither) scaled += noise.Next();
    const double rounded = std::nearbyint(scaled);
    const double held = std::clamp(rounded, -scale, scale - 1.0);
    if (held != rounded && clipped.count++ == 0) {
      clipped.first_frame = first_frame + static_cast<int64_t>(i);
      clipped.first_channel = channel;
    }
    shaped[i] = held / scale;
  }
}

// Values that test rounding and holding: halves at every grid's scale (ties
// go to even), signed zeros, the ends of each grid and past them, values
// where doubles stop having fractions (2^52) and beyond, infinities and NaN,
// among ordinary ones.
std::vector<double> AwkwardSamples(size_t count, uint64_t seed) {
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<double> special = {
      0.0, -0.0, 0.5 / 32768, -0.5 / 32768, 1.5 / 32768, -1.5 / 32768, 2.5 / 8388608,
      -2.5 / 8388608, 0.5 / 128, -0.5 / 128, 0.5 / 2147483648.0, -1.5 / 2147483648.0,
      1.0, -1.0, 32767.0 / 32768, 32767.5 / 32768, -32768.5 / 32768, 8388607.5 / 8388608,
      1.0 + 1e-12, -1.0 - 1e-12, 2.0, -3.5, 1e10, -1e10, std::ldexp(1.0, 52) / 32768,
      std::ldexp(1.0, 52), -std::ldexp(1.0, 53) + 2.0, std::ldexp(1.0, 51) + 0.5, 1e300,
      -1e300, inf, -inf, std::numeric_limits<double>::quiet_NaN(), 5e-324, -5e-324};
  // The seed fixes the sequence, so a failing block comes back the same on the next run.
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> uniform(-1.2, 1.2);
  std::vector<double> samples(count);
  for (size_t i = 0; i < count; ++i) {
    const uint64_t pick = random() % 8;
    if (pick == 0) {
      samples[i] = special[random() % special.size()];
    } else if (pick == 1) {
      // An exact half step of some grid.
      const int bits = 7 + static_cast<int>(random() % 25);
      // Bits run from 7 to 31, the scales of 8 to 32 bit grids. With 15 bits and a draw of 0.1,
      // 3276.8 is floored to 3276 and becomes 3276.5 steps, a tie on the 16 bit grid.
      samples[i] = (std::floor(uniform(random) * std::ldexp(1.0, bits)) + 0.5) / std::ldexp(1.0, bits);
    } else {
      // One pick in eight reaches 1.2 and may clip; the others stay within 0.96.
      samples[i] = uniform(random) * (pick == 2 ? 1.0 : 0.8);
    }
  }
  return samples;
}

// Bit for bit, NaN as NaN.
bool SameSamples(const std::vector<double>& a, const std::vector<double>& b) {
  // Comparing bytes also tells -0.0 from 0.0, which == would not.
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

TEST(StemStorageFit, GivesThePlainArithmeticsAnswersBitForBit) {
  const int formats[] = {SF_FORMAT_PCM_U8, SF_FORMAT_PCM_16, SF_FORMAT_PCM_24, SF_FORMAT_PCM_32};
  // Lengths around and between the blocks the loop may work in.
  const size_t lengths[] = {1, 7, 255, 256, 257, 1000, 4099};
  uint64_t seed = 1;
  for (const int subtype : formats) {
    const int format = SF_FORMAT_WAV | subtype;
    const double scale = RawFullScaleFor(format);
    for (const bool dither : {false, true}) {
      const StemStorage storage(format, dither);
      ClipTally fitted, plain, fitted_shape, plain_shape;
      // Each pair starts from one seed and lives through all the lengths, so a draw too many in
      // one block shows up in the blocks after it.
      DitherNoise fitted_noise(2), plain_noise(2), fitted_shape_noise(5), plain_shape_noise(5);
      int64_t position = 1000;
      // Several calls on one channel, as a render makes: the first clip is
      // the channel's first, and the counts add up.
      for (const size_t length : lengths) {
        SCOPED_TRACE(std::to_string(subtype) + (dither ? " dithered, " : ", ") + std::to_string(length));
        const std::vector<double> input = AwkwardSamples(length, seed++);
        std::vector<double> sustain = AwkwardSamples(length, seed++);
        // Mostly a sustain near the input's, as the effect gives.
        for (size_t i = 0; i < length; i += 2) sustain[i] = input[i] * 0.75;
        // The 0.25 is filler: a frame that Fit failed to write would keep it and differ from the
        // plain result.
        std::vector<double> transient(length, 0.25), plain_transient(length, 0.25);
        std::vector<double> plain_sustain = sustain;
        storage.Fit(input.data(), transient.data(), sustain.data(), static_cast<int64_t>(length),
                    position, 1, fitted, fitted_noise);
        PlainFit(scale, dither, input, plain_transient, plain_sustain, position, 1, plain, plain_noise);
        EXPECT_TRUE(SameSamples(sustain, plain_sustain));
        EXPECT_TRUE(SameSamples(transient, plain_transient));
        EXPECT_EQ(fitted.count, plain.count);
        EXPECT_EQ(fitted.first_frame, plain.first_frame);
        EXPECT_EQ(fitted.first_channel, plain.first_channel);

        std::vector<double> shaped = input, plain_shaped = input;
        storage.FitShaped(shaped.data(), static_cast<int64_t>(length), position, 1, fitted_shape,
                          fitted_shape_noise);
        PlainFitShaped(scale, dither, plain_shaped, position, 1, plain_shape, plain_shape_noise);
        EXPECT_TRUE(SameSamples(shaped, plain_shaped));
        EXPECT_EQ(fitted_shape.count, plain_shape.count);
        EXPECT_EQ(fitted_shape.first_frame, plain_shape.first_frame);
        position += static_cast<int64_t>(length);
      }
      // Makes sure that clips really occurred, so that the tallies compared were not merely both
      // zero.
      EXPECT_GT(plain.count, 0);
    }
  }
}

}  // namespace
}  // namespace split

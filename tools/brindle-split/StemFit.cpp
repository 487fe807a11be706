/*
 * Judges from the formats alone whether stems can hold an input's samples, and words the refusals
 * when they cannot. PrecisionOf reduces each format to one number, Holds compares two of them, and
 * FitOf combines the answers into a StemFit. CheckStemFit acts on that before any rendering and
 * throws, while ClippingRefusal only builds the message for clipping found later. Both messages
 * name options that sf_format_check has confirmed for the stems' file type, or fall back to WAV.
 */
#include "tools/brindle-split/StemFit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "tools/brindle-split/AudioFile.h"
#include "tools/brindle-split/SplitError.h"
#include "tools/brindle-split/StemFormat.h"

namespace split {
namespace {

// Integer bits, or these for the floating-point kinds.
constexpr int kFloat = 100;
// Both values lie above 32, the widest integer, so no integer format passes as holding floats, and
// one test against kFloat finds either kind.
constexpr int kDouble = 200;

// How fine the samples are that the format gives when read; decoded codecs
// give floats, the companding and ADPCM ones 16 bit integers.
int PrecisionOf(int format) {
  switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_DPCM_8: return 8;
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_DWVW_24:
    case SF_FORMAT_ALAC_24: return 24;
    case SF_FORMAT_ALAC_20: return 20;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_ALAC_32: return 32;
    case SF_FORMAT_FLOAT: return kFloat;
    case SF_FORMAT_DOUBLE: return kDouble;
    case SF_FORMAT_VORBIS:
    case SF_FORMAT_OPUS:
    case SF_FORMAT_MPEG_LAYER_I:
    case SF_FORMAT_MPEG_LAYER_II:
    case SF_FORMAT_MPEG_LAYER_III: return kFloat;
    // Takes in 16 bit PCM as well as the companding and ADPCM formats.
    default: return 16;
  }
}

bool IsCodec(int format) { return !HoldsExactSamples(format); }

// Whether every sample of precision `input` is one of precision `stem`.
bool Holds(int stem, int input) {
  if (stem == kDouble) return true;
  // A 32 bit float has 24 significant bits, so it holds 24 bit integers exactly but neither 32 bit
  // integers nor doubles.
  if (stem == kFloat) return input <= 24 || input == kFloat;
  return input <= stem;
}

std::string Seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6f s", seconds);
  return text;
}

}  // namespace

// The answer continues a sentence: ClippingRefusal puts it right after "which ... stems", so it
// has to start with a verb.
std::string BeyondFullScale(int stem_format) {
  return IsCodec(stem_format)
             ? "keep only for players that decode to floats (others clip them), and they would "
               "not add up"
             : "cannot hold: they would clip and not add up";
}

StemFit FitOf(int stem_format, int input_format) {
  StemFit fit;
  fit.lossy = IsCodec(stem_format);
  fit.bounded = fit.lossy || RawFullScaleFor(stem_format) > 0.0;
  // Left false for codecs, whose loss is already told by lossy. For 16 bit stems of a 24 bit
  // input, 24 <= 16 fails and the flag is set.
  fit.fewer_bits = !fit.lossy && !Holds(PrecisionOf(stem_format), PrecisionOf(input_format));
  // Decoded codecs count as kFloat, so they are included along with both float kinds.
  fit.input_unbounded = PrecisionOf(input_format) >= kFloat;
  return fit;
}

std::string SampleKind(int format) {
  const int precision = PrecisionOf(format);
  if (precision == kDouble) return "64 bit float";
  // Vorbis, Opus and MPEG share kFloat with plain floats, so only IsCodec tells them apart here.
  if (precision == kFloat) return IsCodec(format) ? "decoded (32 bit float)" : "32 bit float";
  return std::to_string(precision) + " bit";
}

namespace {

// "--format NAME", or "--type wav --format NAME" where the stems' type holds no such samples.
std::string FormatChoice(int stem_format, int subtype, const std::string& name) {
  // The check needs a plausible channel count and rate; these only stand in for the real ones.
  // FLAC holds no floats, for example, so asking for them there yields "--type wav --format
  // float".
  SF_INFO check{};
  check.format = (stem_format & SF_FORMAT_TYPEMASK) | subtype;
  check.channels = 1;
  check.samplerate = 48000;
  return sf_format_check(&check) != 0 ? "--format " + name : "--type wav --format " + name;
}

// The --format that holds every sample of the input, in the stems' type if it can.
std::string HoldingChoice(int stem_format, int input_format) {
  // Reached when the stems are too coarse for the input. The default serves inputs of 24 bits or
  // fewer, all of which a 24 bit grid holds.
  switch (PrecisionOf(input_format)) {
    case kDouble: return FormatChoice(stem_format, SF_FORMAT_DOUBLE, "double");
    case 32: return FormatChoice(stem_format, SF_FORMAT_PCM_32, "32");
    case kFloat: return FloatChoice(stem_format);
    default: return FormatChoice(stem_format, SF_FORMAT_PCM_24, "24");
  }
}

}  // namespace

std::string FloatChoice(int stem_format) {
  return FormatChoice(stem_format, SF_FORMAT_FLOAT, "float");
}

void CheckStemFit(const std::string& input_name, const SF_INFO& input,
                  std::optional<double> stated_peak, int stem_format,
                  const StemAcceptance& accepted) {
  const StemFit fit = FitOf(stem_format, input.format);
  const std::string stems = SampleKind(stem_format) + " stems";
  // Rounding is checked before clipping, so an input with both problems is refused for the
  // rounding first.
  if (fit.fewer_bits && !accepted.fewer_bits) {
    throw SplitError(Quoted(input_name) + " holds " + SampleKind(input.format) + " samples, which " +
                     stems + " would round, so that the stems add up to the input only within a "
                     "step of theirs; choose stems that hold them (" +
                     HoldingChoice(stem_format, input.format) + "), or accept the rounding with --allow-fewer-bits (--dither adds TPDF "
                     "dither)");
  }
  // An integer grid surely clips such an input; a codec's stems may still
  // stay within full scale, which the render finds out.
  if (!fit.lossy && fit.bounded && fit.input_unbounded && stated_peak && *stated_peak > 1.0 &&
      !accepted.clipping) {
    // Only a stated peak strictly above 1.0 gets here; an input whose header states none passes. A
    // peak of 1.5 reads "1.500 (+3.52 dBFS, as its header states)".
    char peak[96];
    std::snprintf(peak, sizeof peak, "%.3f (%+.2f dBFS, as its header states)", *stated_peak,
                  20.0 * std::log10(*stated_peak));
    throw SplitError(Quoted(input_name) + " peaks at " + peak + ", beyond full scale, which " +
                     DescribeFormat(stem_format) +
                     " stems cannot hold: they would clip and not add up; keep float stems (" +
                     FloatChoice(stem_format) + "), or accept clipping with --allow-clipping");
  }
}

std::string ClippingRefusal(const std::string& input_name, int stem_format, double seconds,
                            int channel) {
  return "the stems of " + Quoted(input_name) + " go beyond full scale (first at " +
         Seconds(seconds) + ", channel " + std::to_string(channel + 1) + "), which " +
         DescribeFormat(stem_format) + " stems " + BeyondFullScale(stem_format) +
         ", so none were written; keep float stems (" + FloatChoice(stem_format) +
         "), or accept clipping with --allow-clipping";
}

std::optional<double> StatedPeak(SNDFILE* file, int channels) {
  // libsndfile checks the buffer's size against the file's channels, so the count passed in must
  // be the file's own.
  std::vector<double> peaks(static_cast<size_t>(channels));
  if (sf_command(file, SFC_GET_MAX_ALL_CHANNELS, peaks.data(),
                 static_cast<int>(sizeof(double) * peaks.size())) != SF_TRUE) {
    // No stated peak differs from a stated peak of 0, which is returned as a value.
    return std::nullopt;
  }
  double peak = 0.0;
  for (double value : peaks) peak = std::max(peak, std::fabs(value));
  return peak;
}

}  // namespace split

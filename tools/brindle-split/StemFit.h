#pragma once

#include <sndfile.h>

#include <optional>
#include <string>

namespace split {

// What a stem format cannot hold of an input, as far as their formats tell.
struct StemFit {
  bool lossy = false;       // a lossy codec: decoded, the stems never add up exactly
  bool fewer_bits = false;  // a coarser grid than the input's samples: they are rounded
  bool bounded = false;     // nothing beyond full scale (an integer grid or a lossy codec)
  bool input_unbounded = false;  // the input's samples may go beyond full scale (floats, codecs)

  // Whether the stems add up to the input as the files store them, whatever it holds.
  bool Exact() const { return !lossy && !fewer_bits && !(bounded && input_unbounded); }
};

StemFit FitOf(int stem_format, int input_format);

// "24 bit", "32 bit float", "64 bit float", "decoded (32 bit float)".
std::string SampleKind(int format);

// The acceptances the command line gave.
struct StemAcceptance {
  bool clipping = false;    // --allow-clipping
  bool fewer_bits = false;  // --allow-fewer-bits, or --dither
  bool dither = false;      // --dither
};

// The options that keep float stems for `stem_format`: "--format float", or
// "--type wav --format float" where the type holds no floats.
std::string FloatChoice(int stem_format);

// Refuses (SplitError) stems of `input_name` that would round the input to
// fewer bits, or clip it where its peak is known to pass full scale
// (`stated_peak`, e.g. from a PEAK chunk), unless accepted; the message names
// the choices. What only the samples tell is found while writing (ClippedStems).
// Called on the main thread, while planning.
void CheckStemFit(const std::string& input_name, const SF_INFO& input,
                  std::optional<double> stated_peak, int stem_format,
                  const StemAcceptance& accepted);

// What beyond full scale does to stems of the format: "cannot hold: they
// would clip and not add up", or what a lossy codec does.
std::string BeyondFullScale(int stem_format);

// The message for stems found to go beyond full scale while writing, at
// `seconds` into the input, on `channel` (from 0).
std::string ClippingRefusal(const std::string& input_name, int stem_format, double seconds,
                            int channel);

// The largest sample magnitude the file's header states (a PEAK chunk), if any.
std::optional<double> StatedPeak(SNDFILE* file, int channels);

}  // namespace split

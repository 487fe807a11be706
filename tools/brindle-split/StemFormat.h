#pragma once

#include <sndfile.h>

#include <optional>
#include <string>
#include <vector>

namespace split {

// A sample format --format takes, e.g. "24" for 24-bit integers.
struct SampleFormatChoice {
  std::string name;
  int subtype;  // SF_FORMAT_PCM_16, ...
};
const std::vector<SampleFormatChoice>& SampleFormatChoices();

// A file type --type takes, e.g. "flac".
struct FileTypeChoice {
  std::string name;       // also the stems' extension
  int type;               // SF_FORMAT_FLAC, ...; with the codec for the lossy ones
  int default_subtype;    // when the input's sample format does not fit
};
const std::vector<FileTypeChoice>& FileTypeChoices();

// What the command line asks of the stems' format; unset parts follow the input.
struct StemFormatRequest {
  std::optional<int> subtype;
  std::optional<FileTypeChoice> type;
};

struct StemFormat {
  int format = 0;             // libsndfile format of both stems
  std::string extension;      // empty: the input's own
  std::string note;           // set when the stems differ from the input unasked: "a lossy format ..."
};

// Whether a sample format holds the split so that the stems add up to the
// input: plain integers and floats do; lossy and companding codecs do not.
bool HoldsExactSamples(int format);

// The stems' format for `input`: the input's own, except that a lossy input
// gives lossless stems (with a note) unless a format or type is asked for.
// Throws SplitError when the asked-for format cannot be written.
StemFormat ChooseStemFormat(const SF_INFO& input, const StemFormatRequest& request);

}  // namespace split

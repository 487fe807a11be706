/*
 * Decides in which libsndfile format the stems are written, from the input's format and what the
 * command line asks for. ChooseStemFormat combines file type, sample format and byte order, and
 * has libsndfile check a combination before settling on it. The two choice tables supply the names
 * and fallbacks for the request.
 */
#include "tools/brindle-split/StemFormat.h"

#include "tools/brindle-split/AudioFile.h"
#include "tools/brindle-split/SplitError.h"

namespace split {
namespace {

// The channel count and sample rate are checked along with the format, since a codec may accept a
// format but not that many channels or that rate.
bool Writable(int format, const SF_INFO& input) {
  SF_INFO check{};
  check.format = format;
  check.channels = input.channels;
  check.samplerate = input.samplerate;
  return sf_format_check(&check) != 0;
}

}  // namespace

const std::vector<SampleFormatChoice>& SampleFormatChoices() {
  static const std::vector<SampleFormatChoice> choices = {
      {"16", SF_FORMAT_PCM_16}, {"24", SF_FORMAT_PCM_24}, {"32", SF_FORMAT_PCM_32},
      {"float", SF_FORMAT_FLOAT}, {"double", SF_FORMAT_DOUBLE}};
  return choices;
}

// Built once and handed out by reference. "ogg" and "opus" share a file type and differ only in
// their default codec.
const std::vector<FileTypeChoice>& FileTypeChoices() {
  static const std::vector<FileTypeChoice> choices = {
      {"wav", SF_FORMAT_WAV, SF_FORMAT_PCM_24},
      {"aiff", SF_FORMAT_AIFF, SF_FORMAT_PCM_24},
      {"flac", SF_FORMAT_FLAC, SF_FORMAT_PCM_24},
      {"w64", SF_FORMAT_W64, SF_FORMAT_PCM_24},
      {"caf", SF_FORMAT_CAF, SF_FORMAT_PCM_24},
      {"rf64", SF_FORMAT_RF64, SF_FORMAT_PCM_24},
      {"au", SF_FORMAT_AU, SF_FORMAT_PCM_24},
      {"ogg", SF_FORMAT_OGG, SF_FORMAT_VORBIS},
      {"opus", SF_FORMAT_OGG, SF_FORMAT_OPUS},
      {"mp3", SF_FORMAT_MPEG, SF_FORMAT_MPEG_LAYER_III}};
  return choices;
}

bool HoldsExactSamples(int format) {
  switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_PCM_16:
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
    case SF_FORMAT_DOUBLE: return true;
    default: return false;
  }
}

StemFormat ChooseStemFormat(const SF_INFO& input, const StemFormatRequest& request) {
  const int input_type = input.format & SF_FORMAT_TYPEMASK;
  const int input_subtype = input.format & SF_FORMAT_SUBMASK;
  const bool exact_input = HoldsExactSamples(input.format);
  StemFormat stem;

  // Nothing asked for: an exact input keeps its complete format, byte order included, and the
  // empty extension tells the caller to keep the input's own.
  if (!request.subtype && !request.type) {
    if (exact_input && Writable(input.format, input)) {
      stem.format = input.format;
      return stem;
    }
    // Lossy stems would not add up (each is encoded on its own); floats hold
    // the decoded input as it is.
    stem.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    stem.extension = "wav";
    stem.note = "a lossy format (" + DescribeFormat(input.format) +
                "): its stems are written losslessly as " + DescribeFormat(stem.format) +
                ", so that they add up to the decoded input (--type and --format choose another)";
    return stem;
  }

  // A lossy input with only a sample format asked for moves to WAV: an MP3 with "24" becomes a
  // 24-bit WAV.
  const int type = request.type ? request.type->type : (exact_input ? input_type : SF_FORMAT_WAV);
  if (request.type) {
    stem.extension = request.type->name;
  } else if (!exact_input) {
    stem.extension = "wav";
  }
  // Same type: the input's byte order too.
  const int endian = type == input_type ? (input.format & SF_FORMAT_ENDMASK) : 0;
  int subtype = 0;
  if (request.subtype) {
    subtype = *request.subtype;
  } else if (exact_input && Writable(type | input_subtype | endian, input)) {
    subtype = input_subtype;
  } else {
    subtype = request.type ? request.type->default_subtype : SF_FORMAT_FLOAT;
  }
  stem.format = type | subtype | endian;
  // A sample format asked for by name has not been checked until here, nor has a type's default.
  if (!Writable(stem.format, input)) {
    throw SplitError("cannot write " + DescribeFormat(type | subtype) + " stems with " +
                     std::to_string(input.channels) + " channel" +
                     (input.channels == 1 ? "" : "s") + " at " +
                     std::to_string(input.samplerate) + " Hz; choose another --format or --type");
  }
  return stem;
}

}  // namespace split

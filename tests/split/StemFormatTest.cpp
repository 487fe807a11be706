/*
 * Checks which file format the stems get from the input's format and the caller's wishes. Each
 * table row is turned into an SF_INFO and a request, passed to ChooseStemFormat, and compared by
 * format, extension and whether a note came back. A separate test covers a request that must end
 * in SplitError.
 */
#include "tools/brindle-split/StemFormat.h"

#include <gtest/gtest.h>

#include "tools/brindle-split/SplitError.h"

namespace split {
namespace {

SF_INFO Input(int format) {
  SF_INFO info{};
  info.format = format;
  info.channels = 2;
  info.samplerate = 44100;
  return info;
}

// Matches the name exactly against the list the tool itself offers; an unknown name gives nullopt.
std::optional<FileTypeChoice> Type(const std::string& name) {
  for (const FileTypeChoice& choice : FileTypeChoices()) {
    if (choice.name == name) return choice;
  }
  return std::nullopt;
}

struct Case {
  const char* name;
  int input;
  std::optional<int> subtype;
  const char* type;  // nullptr: none asked for
  int expected;
  // Empty when no type is asked for and the input's container is kept. A type asked for by name
  // gives its extension even if the input already has it, as in "ogg_as_asked".
  const char* extension;
  bool noted;
};

class ChooseStemFormatCases : public ::testing::TestWithParam<Case> {};

TEST_P(ChooseStemFormatCases, FollowTheInputUnlessAsked) {
  const Case& c = GetParam();
  StemFormatRequest request;
  request.subtype = c.subtype;
  if (c.type) request.type = Type(c.type);
  const StemFormat stem = ChooseStemFormat(Input(c.input), request);
  EXPECT_EQ(stem.format, c.expected);
  EXPECT_EQ(stem.extension, c.extension);
  EXPECT_EQ(!stem.note.empty(), c.noted) << stem.note;
}

// FLAC cannot hold float samples, so an inherited float depth becomes PCM_24, while PCM_16 carries
// over into AIFF unchanged. GoogleTest needs the row names to be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, ChooseStemFormatCases,
    ::testing::Values(
        Case{"same", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, {}, nullptr,
             SF_FORMAT_AIFF | SF_FORMAT_PCM_24, "", false},
        Case{"mp3_lossless", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, {}, nullptr,
             SF_FORMAT_WAV | SF_FORMAT_FLOAT, "wav", true},
        Case{"ogg_lossless", SF_FORMAT_OGG | SF_FORMAT_VORBIS, {}, nullptr,
             SF_FORMAT_WAV | SF_FORMAT_FLOAT, "wav", true},
        Case{"ogg_to_flac", SF_FORMAT_OGG | SF_FORMAT_VORBIS, {}, "flac",
             SF_FORMAT_FLAC | SF_FORMAT_PCM_24, "flac", false},
        Case{"ogg_as_asked", SF_FORMAT_OGG | SF_FORMAT_VORBIS, {}, "ogg",
             SF_FORMAT_OGG | SF_FORMAT_VORBIS, "ogg", false},
        Case{"format_only", SF_FORMAT_WAV | SF_FORMAT_PCM_16, SF_FORMAT_DOUBLE, nullptr,
             SF_FORMAT_WAV | SF_FORMAT_DOUBLE, "", false},
        Case{"type_keeps_depth", SF_FORMAT_WAV | SF_FORMAT_PCM_16, {}, "aiff",
             SF_FORMAT_AIFF | SF_FORMAT_PCM_16, "aiff", false},
        Case{"type_takes_its_default", SF_FORMAT_WAV | SF_FORMAT_FLOAT, {}, "flac",
             SF_FORMAT_FLAC | SF_FORMAT_PCM_24, "flac", false}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Here the float depth is asked for outright, so it is refused instead of being replaced as an
// inherited one is.
TEST(ChooseStemFormat, RefusesWhatCannotBeWritten) {
  StemFormatRequest request;
  request.subtype = SF_FORMAT_FLOAT;
  request.type = Type("flac");
  EXPECT_THROW(ChooseStemFormat(Input(SF_FORMAT_WAV | SF_FORMAT_PCM_16), request), SplitError);
}

}  // namespace
}  // namespace split

/*
 * Checks how stem names are built from an input name, which folder they go to, and when two paths
 * count as one file. The naming and folder tests only compare strings and create nothing on disk.
 * The comparison test needs real files and links, which it makes in a TempFolder.
 */
#include "tools/brindle-split/StemPaths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/split/TempFolder.h"

namespace split {
namespace {

struct NamingCase {
  std::string input;
  std::string output_folder;
  std::string transient;
  std::string sustain;
};

class StemNaming : public ::testing::TestWithParam<NamingCase> {};

TEST_P(StemNaming, KeepsStemAndExtension) {
  const StemPaths paths = MakeStemPaths(GetParam().input, GetParam().output_folder, "wav");
  EXPECT_EQ(paths.transient, GetParam().transient);
  EXPECT_EQ(paths.sustain, GetParam().sustain);
}

// Only the last dot starts the extension, so take.1.aiff splits into take.1 and aiff, and a
// leading dot as in .hidden starts none. The "wav" passed by the test therefore shows only in the
// rows without an extension. The folders "out" and "out/" both give a single slash.
INSTANTIATE_TEST_SUITE_P(
    Cases, StemNaming,
    ::testing::Values(
        NamingCase{"song.wav", "", "song.transient.wav", "song.sustain.wav"},
        NamingCase{"dir/song.flac", "", "dir/song.transient.flac", "dir/song.sustain.flac"},
        NamingCase{"/a/b/take.1.aiff", "out", "out/take.1.transient.aiff", "out/take.1.sustain.aiff"},
        NamingCase{"x.ogg", "out/", "out/x.transient.ogg", "out/x.sustain.ogg"},
        // Without an extension the format's usual one is used.
        NamingCase{"noext", "", "noext.transient.wav", "noext.sustain.wav"},
        NamingCase{"d/.hidden", "", "d/.hidden.transient.wav", "d/.hidden.sustain.wav"},
        NamingCase{"/abs.wav", "", "/abs.transient.wav", "/abs.sustain.wav"}));

TEST(StemPaths, FolderIsWhereTheStemsGo) {
  EXPECT_EQ(MakeStemPaths("song.wav", "", "wav").folder, ".");
  EXPECT_EQ(MakeStemPaths("a/b/song.wav", "", "wav").folder, "a/b");
  EXPECT_EQ(MakeStemPaths("a/b/song.wav", "elsewhere", "wav").folder, "elsewhere");
  EXPECT_EQ(FolderOf("/x.wav"), "/");
}

TEST(IsSameFile, RecognisesLinksAndSpellings) {
  testing::TempFolder folder;
  folder.WriteText("a.wav", "a");
  folder.WriteText("b.wav", "b");
  ASSERT_EQ(link((folder / "a.wav").c_str(), (folder / "hard.wav").c_str()), 0);
  ASSERT_EQ(symlink((folder / "a.wav").c_str(), (folder / "soft.wav").c_str()), 0);
  // The system resolves sub/.. by way of sub, so the spellings below that use it reach a.wav only
  // if this folder exists.
  ASSERT_EQ(mkdir((folder / "sub").c_str(), 0755), 0);

  EXPECT_TRUE(IsSameFile(folder / "a.wav", folder / "a.wav"));
  EXPECT_TRUE(IsSameFile(folder / "a.wav", folder / "hard.wav"));
  EXPECT_TRUE(IsSameFile(folder / "a.wav", folder / "soft.wav"));
  EXPECT_TRUE(IsSameFile(folder / "a.wav", folder.Path() + "/sub/../a.wav"));
  EXPECT_FALSE(IsSameFile(folder / "a.wav", folder / "b.wav"));
  // Only one of the two exists, so they cannot be the same file.
  EXPECT_FALSE(IsSameFile(folder / "a.wav", folder / "missing.wav"));
  // Names of files that do not exist yet still compare by their folder.
  EXPECT_TRUE(IsSameFile(folder / "new.wav", folder.Path() + "/sub/../new.wav"));
}

}  // namespace
}  // namespace split

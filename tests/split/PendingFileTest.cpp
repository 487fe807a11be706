/*
 * Checks how an output file comes into being: it is written under a hidden temporary name in the
 * target folder and takes its real name on Commit. A file destroyed without a commit leaves
 * nothing behind, and Withdraw removes one already committed. The remaining tests cover the length
 * of the temporary name, permissions, a missing folder and a path without a folder part.
 */
#include "tools/brindle-split/PendingFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/split/TempFolder.h"
#include "tools/brindle-split/SplitError.h"

namespace split {
namespace {

using testing::TempFolder;

void WriteBytes(PendingFile& file, const std::string& text) {
  ASSERT_EQ(write(file.Descriptor(), text.data(), text.size()), static_cast<ssize_t>(text.size()));
}

TEST(PendingFile, LivesUnderAHiddenNameUntilCommitted) {
  TempFolder folder;
  {
    PendingFile file(folder / "out.wav");
    WriteBytes(file, "data");
    const std::vector<std::string> names = folder.List();
    ASSERT_EQ(names.size(), 1u);
    // A match at position 0 means the name starts with a dot and the final name; the rest varies
    // from run to run.
    EXPECT_EQ(names[0].rfind(".out.wav.", 0), 0u) << names[0];
    file.Commit();
    EXPECT_TRUE(file.Committed());
  }
  EXPECT_EQ(folder.List(), std::vector<std::string>{"out.wav"});
  EXPECT_EQ(testing::ReadText(folder / "out.wav"), "data");
}

TEST(PendingFile, UncommittedLeavesNothing) {
  TempFolder folder;
  {
    PendingFile file(folder / "out.wav");
    WriteBytes(file, "half");
  }
  EXPECT_TRUE(folder.List().empty());
}

TEST(PendingFile, CommitReplacesAnOlderFileAndWithdrawRemovesIt) {
  TempFolder folder;
  folder.WriteText("out.wav", "old");
  PendingFile file(folder / "out.wav");
  WriteBytes(file, "new");
  file.Commit();
  EXPECT_EQ(testing::ReadText(folder / "out.wav"), "new");
  // Withdraw removes the committed file itself and does not bring the older one back, so the
  // folder ends up empty.
  file.Withdraw();
  EXPECT_TRUE(folder.List().empty());
}

TEST(TemporaryNamePattern, StaysWithinTheLimitOnANamesLength) {
  // Marked as this tool's, so that a later run can tell its stale ones.
  EXPECT_EQ(TemporaryNamePattern("take.wav", 255), ".take.wav.brindle-split.XXXXXX");
  const std::string longest(255, 'x');
  EXPECT_EQ(TemporaryNamePattern(longest, 255).size(), 255u);
  // The suffix takes 21 characters and the leading dot one, so a name of 255 is cut to 233: 1 +
  // 233 + 21 = 255.
  EXPECT_EQ(TemporaryNamePattern(longest, 255).substr(255 - 21), ".brindle-split.XXXXXX");
}

TEST(PendingFile, KeepsTheModeOfTheFileItReplaces) {
  testing::TempFolder folder;
  const std::string path = folder / "stem.wav";
  folder.WriteText("stem.wav", "old");
  // A read-only mode differs from what a new file would get, so finding it afterwards proves it
  // was copied.
  chmod(path.c_str(), 0440);
  PendingFile file(path);
  file.Commit();
  EXPECT_TRUE(file.Replaced());
  struct stat status {};
  ASSERT_EQ(stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0440u);
}

TEST(PendingFile, GetsTheUsualPermissions) {
  TempFolder folder;
  // The usual mode is 0666 without the bits of the mask: 022 leaves 0644. The mask belongs to the
  // whole process, so it is put back before the checks.
  const mode_t old_mask = umask(022);
  {
    PendingFile file(folder / "out.wav");
    file.Commit();
  }
  umask(old_mask);
  struct stat status {};
  ASSERT_EQ(stat((folder / "out.wav").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0644u);
}

TEST(PendingFile, AMissingFolderIsNamedInTheError) {
  TempFolder folder;
  try {
    PendingFile file(folder / "nowhere/out.wav");
    FAIL() << "created a file in a missing folder";
  } catch (const SplitError& error) {
    EXPECT_NE(std::string(error.what()).find("cannot write into the folder \"" + folder.Path() +
                                             "/nowhere\""),
              std::string::npos)
        << error.what();
  }
}

TEST(PendingFile, WorksWithABareFileName) {
  TempFolder folder;
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(chdir(folder.Path().c_str()), 0);
  {
    // Without a slash there is no folder to take from the path, and the temporary file must go
    // into the working directory.
    PendingFile file("bare.svg");
    file.Commit();
  }
  ASSERT_EQ(chdir(previous), 0);
  EXPECT_EQ(folder.List(), std::vector<std::string>{"bare.svg"});
}

}  // namespace
}  // namespace split

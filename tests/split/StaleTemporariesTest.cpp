/*
 * Checks the clean-up of leftover temporaries, and the settling of half-written ones, on real
 * files in a fresh folder. A table gives each case a name, an age, a lock and an owner, then
 * compares both the returned paths and what is left on disk. The other tests go through
 * PendingFile, whose temporaries must survive the clean-up while open and must end up either
 * removed or under their final names when a signal is handled.
 */
#include "tools/brindle-split/StaleTemporaries.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <string>
#include <vector>

#include "tests/split/TempFolder.h"
#include "tools/brindle-split/PendingFile.h"
#include "tools/brindle-split/UnfinishedFiles.h"

namespace split {
namespace {

using testing::TempFolder;

void Age(const std::string& path, int seconds) {
  // utimensat takes the access time first and the modification time second; both go back by the
  // same amount.
  const timespec when[2] = {{time(nullptr) - seconds, 0}, {time(nullptr) - seconds, 0}};
  utimensat(AT_FDCWD, path.c_str(), when, 0);
}

TEST(StaleTemporaries, OnlyOurUnlockedOldFilesGo) {
  struct Case {
    const char* name;
    int age_seconds;
    bool locked;
    bool foreign_owner;  // only where the test may give files away (root)
    bool removed;
  };
  const Case cases[] = {
      {".kick.wav.brindle-split.Ab12Cd", 600, false, false, true},
      {".kick.wav.brindle-split.Ab12Cd", 1, false, false, false},    // a live run may not have locked it yet
      {".kick.wav.brindle-split.Ab12Cd", 600, true, false, false},   // a live run's
      {".kick.wav.brindle-split.Ab12Cd", 600, false, true, false},   // another user's
      {".kick.wav.Ab12Cd", 600, false, false, false},                // rsync's, and others'
      {"kick.wav.brindle-split.Ab12Cd", 600, false, false, false},   // not hidden
      {".kick.wav.brindle-split.Ab12C", 600, false, false, false},   // not mkstemp's six
      {".kick.wav.brindle-split.Ab-2Cd", 600, false, false, false},
  };
  for (const Case& c : cases) {
    if (c.foreign_owner && geteuid() != 0) continue;
    TempFolder folder;
    const std::string path = folder / c.name;
    folder.WriteText(c.name, "half a stem");
    if (c.foreign_owner) {
      ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
    }
    Age(path, c.age_seconds);
    // A flock lock lasts as long as this open file, so the descriptor is closed only after the
    // clean-up has run. The unlocked cases hold it open too: being open alone does not protect a
    // file.
    const int holder = open(path.c_str(), O_RDONLY);
    if (c.locked) {
      ASSERT_EQ(flock(holder, LOCK_EX), 0);
    }
    const std::vector<std::string> removed = RemoveStaleTemporaries(folder.Path());
    close(holder);
    EXPECT_EQ(removed, c.removed ? std::vector<std::string>{path} : std::vector<std::string>{})
        << c.name << " aged " << c.age_seconds;
    EXPECT_EQ(folder.List().size(), c.removed ? 0u : 1u) << c.name;
  }
}

TEST(StaleTemporaries, APendingFileIsLockedAsLongAsItIsOpen) {
  TempFolder folder;
  PendingFile file(folder / "out.wav");
  // Old enough to go by its age, so only the lock can keep it.
  Age(file.TemporaryPath(), 600);
  EXPECT_EQ(RemoveStaleTemporaries(folder.Path()), std::vector<std::string>{});
  EXPECT_EQ(folder.List().size(), 1u);
}

TEST(UnfinishedFiles, ASignalRemovesWhatIsBeingWrittenAndFinishesWhatIsBeingNamed) {
  TempFolder folder;
  PendingFile writing(folder / "a.transient.wav");
  PendingFile transient(folder / "b.transient.wav");
  PendingFile sustain(folder / "b.sustain.wav");
  transient.Prepare();
  sustain.Prepare();
  transient.Rename();
  // As a handler does when a signal ends the process between the two renames.
  unfinished::SettleAllNow();
  // The first file was never prepared, so it leaves nothing; the sustain was prepared but not
  // renamed, and gets its final name.
  EXPECT_EQ(folder.List(), (std::vector<std::string>{"b.sustain.wav", "b.transient.wav"}));
}

}  // namespace
}  // namespace split

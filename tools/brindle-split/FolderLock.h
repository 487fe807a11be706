#pragma once

#include <string>

namespace split {

// An advisory lock (flock) on a folder, held while a run gives one input's
// files their final names there: two runs writing the same stems take turns,
// so the folder ends with one run's pair, never one stem of each. Runs that
// do not take it (other programs) are not held back. Blocks until the lock is
// free; where the folder cannot be locked (a file system without locks) the
// names are given without it. Any thread.
class FolderLock {
 public:
  explicit FolderLock(const std::string& folder);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace split

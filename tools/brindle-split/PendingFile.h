#pragma once

#include <string>

namespace split {

// A file written under a hidden temporary name in its target folder and given
// its final name only by Commit, so that a failed or interrupted run leaves
// nothing that looks complete. Destroying it uncommitted removes the temporary;
// so does a signal that ends the process (UnfinishedFiles.h). While it is
// open the file holds an advisory lock (flock), by which a later run tells a
// live run's temporary from one a killed run left (StaleTemporaries.h).
// Used by one thread at a time (the worker splitting its input).
class PendingFile {
 public:
  // Creates ".NAME.brindle-split.XXXXXX" beside `final_path` (NAME shortened so that the
  // temporary name stays within the file system's limit on a name's length);
  // throws SplitError naming the folder when it cannot be created there.
  explicit PendingFile(std::string final_path);
  ~PendingFile();
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  // The open descriptor of the temporary; the caller may hand it over (e.g. to
  // libsndfile) and must then call ReleaseDescriptor.
  int Descriptor() const { return fd_; }
  void ReleaseDescriptor() { fd_ = -1; }
  const std::string& TemporaryPath() const { return temporary_path_; }
  const std::string& FinalPath() const { return final_path_; }

  // Closes the descriptor if still held, gives the file the permissions of the
  // file it replaces (else those of a plainly created file) and renames it to
  // its final name; throws SplitError on failure.
  void Commit();
  // Commit in two steps, for a group of files that take their names together:
  // Prepare closes and gives the permissions (and tells a signal handler to
  // finish the rename rather than remove the file); Rename gives the name.
  void Prepare();
  void Rename();
  // Whether Commit replaced an existing file.
  bool Replaced() const { return replaced_; }
  // Removes a committed file again (used when a later file of the same run
  // fails to commit).
  void Withdraw();
  bool Committed() const { return committed_; }

 private:
  std::string final_path_;
  std::string temporary_path_;
  int fd_ = -1;
  int lock_fd_ = -1;  // the same open file, holding the lock until the rename
  int slot_ = -1;     // in the table of unfinished files
  bool prepared_ = false;
  bool committed_ = false;
  bool replaced_ = false;
};

// The hidden temporary name for a file named `name` in a folder whose names
// may be `name_max` bytes long: "." + name + kTemporaryMark + "XXXXXX", the
// name cut short where that would be longer.
std::string TemporaryNamePattern(const std::string& name, size_t name_max);

// What marks a temporary name as this tool's.
inline constexpr const char* kTemporaryMark = ".brindle-split.";

}  // namespace split

#pragma once

#include <string>

namespace split {

// A file written under a hidden temporary name in its target folder and given
// its final name only by Commit, so that a failed or interrupted run leaves
// nothing that looks complete. Destroying it uncommitted removes the temporary.
class PendingFile {
 public:
  // Creates ".NAME.XXXXXX" beside `final_path` (NAME shortened so that the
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
  bool committed_ = false;
  bool replaced_ = false;
};

// The hidden temporary name for a file named `name` in a folder whose names
// may be `name_max` bytes long: "." + name + ".XXXXXX", the name cut short
// where that would be longer.
std::string TemporaryNamePattern(const std::string& name, size_t name_max);

}  // namespace split

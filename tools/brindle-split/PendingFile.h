#pragma once

#include <string>

namespace split {

// A file written under a hidden temporary name in its target folder and given
// its final name only by Commit, so that a failed or interrupted run leaves
// nothing that looks complete. Destroying it uncommitted removes the temporary.
class PendingFile {
 public:
  // Creates ".NAME.XXXXXX" beside `final_path`; throws SplitError naming the
  // folder when it cannot be created there.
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

  // Closes the descriptor if still held, gives the file the usual permissions
  // and renames it to its final name; throws SplitError on failure.
  void Commit();
  // Removes a committed file again (used when a later file of the same run
  // fails to commit).
  void Withdraw();
  bool Committed() const { return committed_; }

 private:
  std::string final_path_;
  std::string temporary_path_;
  int fd_ = -1;
  bool committed_ = false;
};

}  // namespace split

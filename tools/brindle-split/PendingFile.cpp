#include "tools/brindle-split/PendingFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "tools/brindle-split/SplitError.h"
#include "tools/brindle-split/StemPaths.h"
#include "tools/brindle-split/UnfinishedFiles.h"

namespace split {
namespace {

mode_t CurrentUmask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

// The longest file name the folder takes; POSIX file systems here take 255 bytes.
size_t NameMax(const std::string& folder) {
  const long limit = pathconf(folder.c_str(), _PC_NAME_MAX);
  return limit > 0 ? static_cast<size_t>(limit) : 255;
}

}  // namespace

std::string TemporaryNamePattern(const std::string& name, size_t name_max) {
  const std::string suffix = std::string(kTemporaryMark) + "XXXXXX";
  const size_t room = name_max > suffix.size() + 2 ? name_max - suffix.size() - 1 : 1;
  return "." + name.substr(0, room) + suffix;
}

PendingFile::PendingFile(std::string final_path) : final_path_(std::move(final_path)) {
  const std::string folder = FolderOf(final_path_);
  const std::string name = FileNameOf(final_path_);
  // The temporary sits beside the final file, spelled the same way, so that
  // the rename stays within one file system.
  const std::string prefix = final_path_.substr(0, final_path_.size() - name.size());
  const std::string pattern = prefix + TemporaryNamePattern(name, NameMax(folder));
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  fd_ = mkstemp(buffer.data());
  if (fd_ < 0) {
    throw SplitError("cannot write into the folder " + Quoted(folder) + ": " +
                     std::strerror(errno));
  }
  temporary_path_ = buffer.data();
  slot_ = unfinished::Add(temporary_path_, final_path_);
  // Held as long as this process has the file open, so through SIGKILL too.
  lock_fd_ = dup(fd_);
  if (lock_fd_ >= 0) flock(lock_fd_, LOCK_EX | LOCK_NB);
}

PendingFile::~PendingFile() {
  if (fd_ >= 0) close(fd_);
  if (!committed_ && !temporary_path_.empty()) unlink(temporary_path_.c_str());
  unfinished::Drop(slot_);
  if (lock_fd_ >= 0) close(lock_fd_);
}

void PendingFile::Commit() {
  Prepare();
  Rename();
}

void PendingFile::Prepare() {
  if (committed_ || prepared_) return;
  if (fd_ >= 0) {
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) {
      throw SplitError("cannot write " + Quoted(final_path_) + ": " + std::strerror(errno));
    }
  }
  // mkstemp creates the file readable by its owner only; give it the mode of
  // the file it replaces, or what a plainly created file would get.
  struct stat existing {};
  replaced_ = stat(final_path_.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
  chmod(temporary_path_.c_str(), replaced_ ? existing.st_mode & 07777 : 0666 & ~CurrentUmask());
  prepared_ = true;
  unfinished::MarkCommitting(slot_);
}

void PendingFile::Rename() {
  if (committed_) return;
  Prepare();
  if (std::rename(temporary_path_.c_str(), final_path_.c_str()) != 0) {
    unfinished::Drop(slot_);
    slot_ = -1;
    throw SplitError("cannot create " + Quoted(final_path_) + ": " + std::strerror(errno));
  }
  committed_ = true;
  unfinished::Drop(slot_);
  slot_ = -1;
  if (lock_fd_ >= 0) close(lock_fd_);
  lock_fd_ = -1;
}

void PendingFile::Withdraw() {
  if (committed_) {
    unlink(final_path_.c_str());
    committed_ = false;
    temporary_path_.clear();
  }
}

}  // namespace split

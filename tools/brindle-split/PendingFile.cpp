#include "tools/brindle-split/PendingFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <thread>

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

// Replaces the characters of `text` from `from` on with random letters and digits.
void FillRandomly(std::string& text, size_t from) {
  static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  thread_local std::mt19937_64 generator{std::random_device{}() ^
                                         (static_cast<uint64_t>(getpid()) << 32) ^
                                         std::hash<std::thread::id>{}(std::this_thread::get_id())};
  for (size_t i = from; i < text.size(); ++i) text[i] = kAlphabet[generator() % (sizeof kAlphabet - 1)];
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
  // As mkstemp does, but entered where a signal handler finds it before the
  // file exists (UnfinishedFiles.h).
  for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
    std::string candidate = pattern;
    FillRandomly(candidate, candidate.size() - 6);
    fd_ = unfinished::CreateEntered(candidate, final_path_, slot_);
    if (fd_ >= 0) temporary_path_ = candidate;
    if (fd_ < 0 && errno != EEXIST) break;
  }
  if (fd_ < 0) {
    throw SplitError("cannot write into the folder " + Quoted(folder) + ": " +
                     std::strerror(errno));
  }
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

/*
 * Deletes temporaries that killed runs left in a folder. Names are checked first, then file type,
 * owner and age, and last the lock, so that only likely leftovers are opened.
 */
#include "tools/brindle-split/StaleTemporaries.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <ctime>

#include "tools/brindle-split/PendingFile.h"
#include "tools/brindle-split/StemPaths.h"

namespace split {
namespace {

// Whether no process holds the file's lock (so none is writing it).
bool Unlocked(const std::string& path) {
  // A file that cannot be opened counts as locked and is kept. O_NONBLOCK keeps the open from
  // hanging on a FIFO.
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  const bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
  // Closing also drops the lock just taken.
  close(fd);
  return free;
}

}  // namespace

bool IsTemporaryName(const std::string& name) {
  const std::string mark = kTemporaryMark;
  constexpr size_t kRandom = 6;
  // Leaves room for the dot, one more character, the mark and the random tail, so the subtraction
  // below cannot wrap.
  if (name.size() < 1 + 1 + mark.size() + kRandom || name[0] != '.') return false;
  const size_t at = name.size() - kRandom - mark.size();
  if (name.compare(at, mark.size(), mark) != 0) return false;
  for (size_t i = name.size() - kRandom; i < name.size(); ++i) {
    if (std::isalnum(static_cast<unsigned char>(name[i])) == 0) return false;
  }
  return true;
}

std::vector<std::string> RemoveStaleTemporaries(const std::string& folder) {
  std::vector<std::string> removed;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return removed;
  const time_t now = std::time(nullptr);
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (!IsTemporaryName(name)) continue;
    const std::string path = Join(folder, name);
    struct stat status {};
    // lstat does not follow links, so a symbolic link is passed over.
    if (lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) continue;
    if (status.st_uid != geteuid() || now - status.st_mtime < kStaleAfterSeconds) continue;
    if (Unlocked(path) && unlink(path.c_str()) == 0) removed.push_back(path);
  }
  closedir(dir);
  return removed;
}

}  // namespace split

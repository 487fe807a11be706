#include "tools/brindle-split/StreamInput.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tools/brindle-split/InterruptFlag.h"
#include "tools/brindle-split/SplitError.h"

namespace split {
namespace {

constexpr size_t kChunk = 1 << 16;

ssize_t ReadSome(int fd, char* bytes, size_t count) {
  for (;;) {
    const ssize_t n = read(fd, bytes, count);
    if (n >= 0 || errno != EINTR || Interrupted()) return n;
  }
}

bool WriteAll(int fd, const char* bytes, size_t count) {
  while (count > 0) {
    const ssize_t n = write(fd, bytes, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

// Reads up to `count` bytes, fewer only at the end of the stream.
size_t ReadFully(int fd, char* bytes, size_t count) {
  size_t got = 0;
  while (got < count) {
    const ssize_t n = ReadSome(fd, bytes + got, count - got);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  return got;
}

// Copies `head` and then the rest of `source` into a pipe whose other end
// the caller reads, on a thread of its own that takes no signals (a reader
// that stops early only ends the copy).
int PassOn(int source, bool owns_source, std::string head) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return -1;
  const int sink = ends[1];
  std::thread([source, owns_source, sink, head = std::move(head)] {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    std::vector<char> buffer(kChunk);
    bool open = WriteAll(sink, head.data(), head.size());
    for (ssize_t n; open && (n = ReadSome(source, buffer.data(), buffer.size())) > 0;) {
      open = WriteAll(sink, buffer.data(), static_cast<size_t>(n));
    }
    close(sink);
    if (owns_source) close(source);
  }).detach();
  return ends[0];
}

std::string TemporaryFolder() {
  const char* folder = std::getenv("TMPDIR");
  return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

// A file without a name under the temporary folder, holding `head` and the
// rest of `source`, read from its start.
int Spool(int source, const std::string& head, const std::string& name) {
  const std::string folder = TemporaryFolder();
  int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) {
    // A file system without unnamed files: a named one, unlinked at once.
    std::string pattern = folder + "/.brindle-split-stream.XXXXXX";
    fd = mkstemp(pattern.data());
    if (fd >= 0) unlink(pattern.c_str());
  }
  const auto fail = [&](const std::string& why) {
    const int error = errno;
    if (fd >= 0) close(fd);
    throw SplitError("cannot keep a copy of " + Quoted(name) + " in " + Quoted(folder) +
                     " (the decoder of its format must seek): " + why +
                     (error != 0 ? std::string(": ") + std::strerror(error) : ""));
  };
  if (fd < 0) fail("no temporary file");
  errno = 0;
  if (!WriteAll(fd, head.data(), head.size())) fail("a failed write");
  std::vector<char> buffer(kChunk);
  for (;;) {
    const ssize_t n = ReadSome(source, buffer.data(), buffer.size());
    if (n == 0) break;
    if (Interrupted()) throw SplitError("interrupted", InterruptExitCode());
    if (n < 0) fail("a failed read");
    if (!WriteAll(fd, buffer.data(), static_cast<size_t>(n))) fail("a failed write");
  }
  if (lseek(fd, 0, SEEK_SET) != 0) fail("cannot seek");
  return fd;
}

}  // namespace

bool IsStream(int fd) {
  struct stat status {};
  if (fstat(fd, &status) != 0) return false;
  return !S_ISREG(status.st_mode) && lseek(fd, 0, SEEK_CUR) < 0;
}

int ReadableStream(int fd, bool owns_fd, const std::string& name) {
  // Enough to tell a WAV ("RIFF" size "WAVE") from the rest.
  std::string head(12, '\0');
  head.resize(ReadFully(fd, head.data(), head.size()));
  const bool wav = head.size() == 12 && head.compare(0, 4, "RIFF") == 0 &&
                   head.compare(8, 4, "WAVE") == 0;
  if (wav) {
    const int passed = PassOn(fd, owns_fd, std::move(head));
    if (passed < 0) throw SplitError("cannot read " + Quoted(name) + ": " + std::strerror(errno));
    return passed;
  }
  try {
    const int spooled = Spool(fd, head, name);
    if (owns_fd) close(fd);
    return spooled;
  } catch (...) {
    if (owns_fd) close(fd);
    throw;
  }
}

}  // namespace split

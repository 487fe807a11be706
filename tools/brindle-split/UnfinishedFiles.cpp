#include "tools/brindle-split/UnfinishedFiles.h"

#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>

namespace split {
namespace unfinished {
namespace {

enum State : int { kFree, kFilling, kWriting, kCommitting };

// Each worker holds at most three files (two stems and a plot); this is
// room for far more workers than cores. Untouched slots cost no memory.
constexpr int kSlots = 256;

struct Slot {
  std::atomic<int> state{kFree};
  char temporary[PATH_MAX];
  char final_path[PATH_MAX];
};

Slot slots[kSlots];
// Set before a handler reads the table: a file created after that must go by
// its creator's hand.
std::atomic<bool> ending{false};

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "read in a signal handler");

}  // namespace

int CreateEntered(const std::string& temporary_path, const std::string& final_path, int& slot) {
  slot = -1;
  if (temporary_path.size() < PATH_MAX && final_path.size() < PATH_MAX) {
    for (int i = 0; i < kSlots && slot < 0; ++i) {
      int expected = kFree;
      if (slots[i].state.compare_exchange_strong(expected, kFilling)) {
        memcpy(slots[i].temporary, temporary_path.c_str(), temporary_path.size() + 1);
        memcpy(slots[i].final_path, final_path.c_str(), final_path.size() + 1);
        slots[i].state.store(kWriting);
        slot = i;
      }
    }
  }
  const int fd = open(temporary_path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  const int error = errno;
  if (fd >= 0 && ending.load()) {
    // A handler may have read the table before the file existed; the process
    // ends in a moment, without it.
    unlink(temporary_path.c_str());
    for (;;) pause();
  }
  if (fd < 0) {
    Drop(slot);
    slot = -1;
  }
  errno = error;
  return fd;
}

void MarkCommitting(int slot) {
  if (slot >= 0 && slot < kSlots) slots[slot].state.store(kCommitting);
}

void Drop(int slot) {
  if (slot >= 0 && slot < kSlots) slots[slot].state.store(kFree);
}

void SettleAllNow() {
  ending.store(true);
  for (Slot& slot : slots) {
    const int state = slot.state.load();
    if (state == kWriting) {
      unlink(slot.temporary);
    } else if (state == kCommitting) {
      // Fails harmlessly when its owner renamed it a moment ago.
      rename(slot.temporary, slot.final_path);
    }
  }
}

}  // namespace unfinished
}  // namespace split

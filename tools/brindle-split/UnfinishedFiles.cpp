#include "tools/brindle-split/UnfinishedFiles.h"

#include <limits.h>
#include <stdio.h>
#include <string.h>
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

static_assert(std::atomic<int>::is_always_lock_free, "slot states are read in a signal handler");

}  // namespace

int Add(const std::string& temporary_path, const std::string& final_path) {
  if (temporary_path.size() >= PATH_MAX || final_path.size() >= PATH_MAX) return -1;
  for (int i = 0; i < kSlots; ++i) {
    int expected = kFree;
    if (slots[i].state.compare_exchange_strong(expected, kFilling)) {
      memcpy(slots[i].temporary, temporary_path.c_str(), temporary_path.size() + 1);
      memcpy(slots[i].final_path, final_path.c_str(), final_path.size() + 1);
      slots[i].state.store(kWriting, std::memory_order_release);
      return i;
    }
  }
  return -1;
}

void MarkCommitting(int slot) {
  if (slot >= 0 && slot < kSlots) slots[slot].state.store(kCommitting, std::memory_order_release);
}

void Drop(int slot) {
  if (slot >= 0 && slot < kSlots) slots[slot].state.store(kFree, std::memory_order_release);
}

void SettleAllNow() {
  for (Slot& slot : slots) {
    const int state = slot.state.load(std::memory_order_acquire);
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

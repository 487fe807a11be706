#pragma once

#include <string>

namespace split {

// The files this process is writing under temporary names, kept where a
// signal handler can reach them without allocating: a fixed table of slots,
// each holding a temporary's path and the final name it is to get.
namespace unfinished {

// Enters a temporary; answers its slot, or -1 when the table is full (the
// file is then only removed by its owner, or as stale by a later run).
// Any thread.
int Add(const std::string& temporary_path, const std::string& final_path);
// The temporary is complete and about to be renamed with the others of its
// group: a handler then renames it rather than removing it, so that a pair
// of stems is either given both its names or neither. Any thread.
void MarkCommitting(int slot);
// The slot's file is no longer the handler's business. Any thread; -1 is ignored.
void Drop(int slot);

// Removes every temporary still entered (renaming those being committed).
// Only async-signal-safe calls: meant for a signal handler about to end the
// process.
void SettleAllNow();

}  // namespace unfinished
}  // namespace split

#pragma once

#include <string>

namespace split {

// The files this process is writing under temporary names, kept where a
// signal handler can reach them without allocating: a fixed table of slots,
// each holding a temporary's path and the final name it is to get.
namespace unfinished {

// Creates the temporary `temporary_path` (O_EXCL, readable by its owner
// only) and enters it with the final name it is to get; answers its
// descriptor (-1 with errno set when it cannot be created) and, in `slot`,
// its slot (-1 when the table is full: the file is then only removed by its
// owner, or as stale by a later run). Entered before it exists, so that no
// moment is left in which a signal would miss it. Any thread.
int CreateEntered(const std::string& temporary_path, const std::string& final_path, int& slot);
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

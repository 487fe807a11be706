#pragma once

#include <string>
#include <vector>

namespace split {

// A temporary of this tool is stale when its name bears the tool's mark
// (PendingFile.h), it belongs to the user running this, it was last written
// at least this long ago, and no process holds its lock: its run was killed
// (SIGKILL, a crash of the machine) before it could remove it. The age only
// covers the moment between a live run creating a file and locking it.
inline constexpr int kStaleAfterSeconds = 10;

// Whether `name` is one this tool gives its temporaries.
bool IsTemporaryName(const std::string& name);

// Removes the stale temporaries in `folder` (not below it); answers their
// paths. Called on the main thread before any work.
std::vector<std::string> RemoveStaleTemporaries(const std::string& folder);

}  // namespace split

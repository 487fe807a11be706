#pragma once

#include <string>
#include <vector>

namespace split {

// The whole brindle-split command: parses `args` (without the program name),
// splits the file, reports on stdout (unless quiet) and errors on stderr as one
// line. Answers the exit status.
int RunSplitCommand(const std::vector<std::string>& args);

}  // namespace split

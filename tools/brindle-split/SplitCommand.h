#pragma once

#include <string>
#include <vector>

namespace split {

// The whole brindle-split command: parses `args` (without the program name),
// splits every input (several at once, on worker threads of its own), reports
// on stdout (unless quiet) and each error on stderr as one line. Answers the
// exit status (see ExitStatuses). Called on the main thread, one call at a
// time: it installs the process's handlers for SIGINT, SIGTERM and SIGHUP.
int RunSplitCommand(const std::vector<std::string>& args);

}  // namespace split

#pragma once

// Reads a loaded Windows module's export and import tables, the way the Windows
// loader sees them.

#include <windows.h>

#include <set>
#include <string>

namespace wintest {

// Names the module exports.
std::set<std::string> ExportedNames(HMODULE module);
// DLLs the module imports from, in lower case.
std::set<std::string> ImportedLibraries(HMODULE module);

}  // namespace wintest

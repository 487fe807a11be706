/*
 * Walks the PE headers of a module already mapped into memory to list the names it exports and the
 * DLLs it imports. Both public functions find their table through one header lookup and return an
 * empty set when it yields nothing. Table addresses are offsets from the module's base, which is
 * what the handle points to.
 */
#include "tests/windows/PeImage.h"

#include <algorithm>
#include <cctype>

namespace wintest {

namespace {

const IMAGE_DATA_DIRECTORY* Directory(HMODULE module, int entry) {
  const auto* base = reinterpret_cast<const unsigned char*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  if (dos->e_magic != IMAGE_DOS_SIGNATURE) return nullptr;
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(base + dos->e_lfanew);
  // The data directories sit at a different offset in a 32-bit header, so only the 64-bit layout
  // is accepted before indexing them.
  if (nt->Signature != IMAGE_NT_SIGNATURE ||
      nt->OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR64_MAGIC)
    return nullptr;
  const IMAGE_DATA_DIRECTORY* directory = &nt->OptionalHeader.DataDirectory[entry];
  return directory->VirtualAddress != 0 ? directory : nullptr;
}

}  // namespace

std::set<std::string> ExportedNames(HMODULE module) {
  std::set<std::string> names;
  const IMAGE_DATA_DIRECTORY* directory = Directory(module, IMAGE_DIRECTORY_ENTRY_EXPORT);
  if (directory == nullptr) return names;
  const auto* base = reinterpret_cast<const unsigned char*>(module);
  const auto* exports =
      reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + directory->VirtualAddress);
  const auto* name_offsets = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
  // Counts names, not functions, so an export that has only an ordinal does not appear.
  for (DWORD i = 0; i < exports->NumberOfNames; ++i)
    names.insert(reinterpret_cast<const char*>(base + name_offsets[i]));
  return names;
}

std::set<std::string> ImportedLibraries(HMODULE module) {
  std::set<std::string> libraries;
  const IMAGE_DATA_DIRECTORY* directory = Directory(module, IMAGE_DIRECTORY_ENTRY_IMPORT);
  if (directory == nullptr) return libraries;
  const auto* base = reinterpret_cast<const unsigned char*>(module);
  // The import table carries no usable count here; a descriptor whose Name is zero ends it.
  for (const auto* import =
           reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + directory->VirtualAddress);
       import->Name != 0; ++import) {
    std::string name = reinterpret_cast<const char*>(base + import->Name);
    // tolower is undefined for negative values, hence the unsigned char parameter.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    libraries.insert(name);
  }
  return libraries;
}

}  // namespace wintest

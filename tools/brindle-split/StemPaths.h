#pragma once

#include <string>

namespace split {

struct StemPaths {
  std::string folder;     // where the outputs go, never empty
  std::string transient;  // folder/STEM.transient.EXT
  std::string sustain;    // folder/STEM.sustain.EXT
  std::string shaped;     // folder/STEM.shaped.EXT, what --shape writes instead
};

// Names the two stems (and the shaped file) of `input`: STEM is the file name without its extension,
// EXT its extension, or `fallback_extension` when it has none. They go into
// `output_folder`, or beside the input when that is empty. A non-empty
// `forced_extension` replaces EXT (stems of another file type).
StemPaths MakeStemPaths(const std::string& input, const std::string& output_folder,
                        const std::string& fallback_extension,
                        const std::string& forced_extension = "");

// True when `candidate` names the same file as `existing` (by device and inode,
// so links count), or when both names resolve to the same path.
bool IsSameFile(const std::string& existing, const std::string& candidate);

// What names a directory entry whatever the spelling of its path: the
// device and inode of the deepest folder on the path that exists (so links
// to folders, "./" and absolute spellings agree), then the rest of the path.
// Two paths with the same identity are one file once written.
std::string EntryIdentity(const std::string& path);

// The device and inode of the file a path names (following links), or empty
// when there is none.
std::string FileIdentity(const std::string& path);

// `name` inside `folder` (just `name` when the folder is empty).
std::string Join(const std::string& folder, const std::string& name);

// The last part of a path.
std::string FileNameOf(const std::string& path);

// The folder part of a path ("." when there is none).
std::string FolderOf(const std::string& path);

}  // namespace split

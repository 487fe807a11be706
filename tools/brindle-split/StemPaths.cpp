/*
 * Builds the output paths for an input and tells whether two paths mean the same file or directory
 * entry. The path helpers work on text alone, while the identity functions ask the file system for
 * device and inode numbers, which stay equal however a path is spelled. Where a file does not
 * exist yet, they fall back to its folder and name.
 */
#include "tools/brindle-split/StemPaths.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <filesystem>

namespace split {
namespace {

// Resolves the folder part and keeps the last name as given, so that names
// of files that do not exist yet can be compared too.
std::string ResolvedPath(const std::string& path) {
  char buffer[PATH_MAX];
  const std::string folder = FolderOf(path);
  // If the folder cannot be resolved, the path is compared as it was given.
  if (realpath(folder.c_str(), buffer) == nullptr) return path;
  return Join(buffer, FileNameOf(path));
}

}  // namespace

std::string Join(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string FileNameOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  // Keeps the root for "/a.wav", where cutting at the slash would leave an empty folder.
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

StemPaths MakeStemPaths(const std::string& input, const std::string& output_folder,
                        const std::string& fallback_extension,
                        const std::string& forced_extension) {
  const std::string name = FileNameOf(input);
  std::string stem = name;
  std::string extension = fallback_extension;
  // A leading dot marks a hidden file, not an extension.
  const size_t dot = name.find_last_of('.');
  // "take.1.wav" splits into "take.1" and "wav". ".wav" and "take." stay whole as the stem and get
  // the fallback extension.
  if (dot != std::string::npos && dot > 0 && dot + 1 < name.size()) {
    stem = name.substr(0, dot);
    extension = name.substr(dot + 1);
  }
  if (!forced_extension.empty()) extension = forced_extension;
  StemPaths paths;
  const std::string suffix = extension.empty() ? "" : "." + extension;
  if (output_folder.empty()) {
    // Beside the input, spelled the way the input's folder was.
    paths.folder = FolderOf(input);
    const size_t slash = input.find_last_of('/');
    // Keeps the slash, and is empty for a bare name, so "take.wav" gives "take.transient.wav" and
    // not "./take.transient.wav".
    const std::string prefix = slash == std::string::npos ? "" : input.substr(0, slash + 1);
    paths.transient = prefix + stem + ".transient" + suffix;
    paths.sustain = prefix + stem + ".sustain" + suffix;
    paths.shaped = prefix + stem + ".shaped" + suffix;
  } else {
    paths.folder = output_folder;
    paths.transient = Join(output_folder, stem + ".transient" + suffix);
    paths.sustain = Join(output_folder, stem + ".sustain" + suffix);
    paths.shaped = Join(output_folder, stem + ".shaped" + suffix);
  }
  return paths;
}

std::string FileIdentity(const std::string& path) {
  struct stat status {};
  // An empty answer means the path could not be examined; EntryIdentity relies on that to keep
  // climbing.
  if (stat(path.c_str(), &status) != 0) return "";
  return std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino);
}

std::string EntryIdentity(const std::string& path) {
  // The name itself is kept as given: the entry, not the file it may link to.
  std::string folder = FolderOf(path);
  std::string rest = FileNameOf(path);
  // Climbs to the nearest folder that exists, moving each missing one into rest. If only /out
  // exists, "/out/new/a.wav" becomes the identity of /out followed by "/new/a.wav".
  for (int depth = 0; depth < 4096; ++depth) {
    const std::string identity = FileIdentity(folder);
    if (!identity.empty()) {
      return identity + "/" + std::filesystem::path(rest).lexically_normal().string();
    }
    const std::string parent = FolderOf(folder);
    // FolderOf gives "/" for "/" and "." for ".", so an unchanged parent means there is nothing
    // left to climb.
    if (parent == folder) break;
    rest = FileNameOf(folder) + "/" + rest;
    folder = parent;
  }
  return std::filesystem::path(path).lexically_normal().string();
}

bool IsSameFile(const std::string& existing, const std::string& candidate) {
  struct stat a {};
  struct stat b {};
  // Needs both files to exist; hard links and symbolic links to one file then count as the same.
  if (stat(existing.c_str(), &a) == 0 && stat(candidate.c_str(), &b) == 0) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
  }
  return ResolvedPath(existing) == ResolvedPath(candidate);
}

}  // namespace split

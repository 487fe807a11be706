/*
 * Turns the command line's inputs into a list of split jobs. ListInputs passes a plain input on as
 * one job and hands a folder to Walk, which goes down it depth first and adds the audio files it
 * keeps. A folder that cannot be read becomes an error in the list and the rest goes on. Jobs
 * follow the order of the command line and, within a folder, the sorted order of names.
 */
#include "tools/brindle-split/InputList.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "tools/brindle-split/SplitError.h"
#include "tools/brindle-split/StemPaths.h"

namespace split {
namespace {

std::string ExtensionOf(const std::string& name) {
  const size_t dot = name.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? "" : name.substr(dot + 1);
}

// Splits "kick.transient.wav" into "kick" and "transient"; false for a name
// that is no stem's.
bool StemParts(const std::string& name, std::string& base, std::string& part) {
  const size_t dot = name.find_last_of('.');
  if (dot == std::string::npos || dot == 0) return false;
  const std::string stem = name.substr(0, dot);
  for (const std::string suffix : {"transient", "sustain", "shaped"}) {
    // For "kick.transient" the last 10 of 14 characters are compared with ".transient", leaving 4
    // for the base, "kick". A bare ".transient" has no base and does not count.
    if (stem.size() > suffix.size() + 1 &&
        stem.compare(stem.size() - suffix.size() - 1, suffix.size() + 1, "." + suffix) == 0) {
      base = stem.substr(0, stem.size() - suffix.size() - 1);
      part = suffix;
      return true;
    }
  }
  return false;
}

// The name beside a stem that shows it to be an earlier output: its input
// (same base, any audio extension) or, for a stem of a pair, the other stem.
std::string OutputEvidence(const std::string& name, const std::vector<std::string>& siblings) {
  std::string base;
  std::string part;
  if (!StemParts(name, base, part)) return "";
  const std::string partner = part == "transient" ? "sustain" : part == "sustain" ? "transient" : "";
  for (const std::string& sibling : siblings) {
    if (sibling == name || !HasAudioExtension(sibling)) continue;
    const size_t dot = sibling.find_last_of('.');
    const std::string stem = sibling.substr(0, dot);
    // For "kick.transient.wav" both "kick.flac" and "kick.sustain.wav" count; a shaped file has no
    // partner, so only its input does.
    if (stem == base || (!partner.empty() && stem == base + "." + partner)) return sibling;
  }
  return "";
}

struct FolderId {
  dev_t device;
  ino_t inode;
};

// Adds the audio files below `folder`; `relative` is its path below the
// folder named on the command line, `output_root` where its stems go (empty:
// beside it), `open_folders` those being walked (so a bind mount cannot loop).
void Walk(const std::string& folder, const std::string& relative, const std::string& output_root,
          const struct stat& output_folder, bool has_output_folder,
          std::vector<FolderId>& open_folders, InputList& list) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) {
    list.errors.push_back(
        {folder, "cannot read the folder " + Quoted(folder) + ": " + std::strerror(errno)});
    return;
  }
  // All names are read and the folder closed before any is looked at: OutputEvidence needs the
  // full list, and a deep tree then holds no folder open per level.
  std::vector<std::string> names;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (!name.empty() && name[0] != '.') names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    const std::string path = Join(folder, name);
    struct stat status {};
    // lstat shows whether the entry itself is a link, which stat would hide; for a link the status
    // then becomes the target's, so a link to an audio file is taken. Links to nothing are passed
    // over without a note.
    if (lstat(path.c_str(), &status) != 0) continue;
    const bool link = S_ISLNK(status.st_mode);
    if (link && stat(path.c_str(), &status) != 0) continue;
    if (S_ISDIR(status.st_mode)) {
      if (link) {
        list.notes.push_back("-r follows no link to a folder: " + Quoted(path) + " left out");
        continue;
      }
      // Not into the stems' own folder.
      if (has_output_folder && status.st_dev == output_folder.st_dev &&
          status.st_ino == output_folder.st_ino) {
        continue;
      }
      const bool open = std::any_of(open_folders.begin(), open_folders.end(), [&](const FolderId& id) {
        return id.device == status.st_dev && id.inode == status.st_ino;
      });
      if (open) {
        list.notes.push_back(Quoted(path) + " is a folder -r is already in (a mount loop): left out");
        continue;
      }
      // Only the chain from the starting folder down to here is held, hence the pop after the
      // call: a folder reached through two separate branches is no loop and is walked in both.
      open_folders.push_back({status.st_dev, status.st_ino});
      Walk(path, Join(relative, name), output_root, output_folder, has_output_folder, open_folders,
           list);
      open_folders.pop_back();
    } else if (S_ISREG(status.st_mode) && HasAudioExtension(name)) {
      // The suffix alone leaves nothing out: "kick.transient.wav" with neither its input nor its
      // other stem beside it is an input like any other.
      const std::string evidence = LooksLikeStem(name) ? OutputEvidence(name, names) : "";
      if (!evidence.empty()) {
        list.skipped.push_back(Quoted(path) + " left out: an earlier output, beside " +
                               Quoted(evidence));
        continue;
      }
      SplitJob job;
      job.input = path;
      // With the root "out", a file in "drums" below the start gets "out/drums".
      if (!output_root.empty()) job.output_folder = Join(output_root, relative);
      list.jobs.push_back(job);
    }
  }
}

// stat follows links, so a link to a folder counts when named on the command line, though Walk
// leaves out those it meets.
bool IsFolder(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The name a folder given on the command line has under -o DIR when several are.
std::string FolderName(const std::string& folder) {
  std::string name = folder;
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  name = FileNameOf(name);
  // "." and ".." name no folder by themselves, so the real path is asked: "." inside /music/drums
  // gives "drums".
  if (name == "." || name == ".." || name == "/" || name.empty()) {
    char resolved[PATH_MAX];
    if (realpath(folder.c_str(), resolved) != nullptr) name = FileNameOf(resolved);
  }
  return name == "/" || name.empty() ? "root" : name;
}

}  // namespace

bool HasAudioExtension(const std::string& name) {
  static const char* const kExtensions[] = {
      "wav", "wave", "aif", "aiff", "aifc", "flac", "ogg", "oga", "opus", "mp3", "w64", "rf64",
      "caf", "au",   "snd", "voc",  "sf",   "ircam", "paf", "nist", "sd2", "xi",  "htk", "avr",
      "wve", "mpc",  "mat", "mat4", "mat5", "pvf",  "sds"};
  const std::string extension = ExtensionOf(name);
  for (const char* known : kExtensions) {
    if (strcasecmp(extension.c_str(), known) == 0) return true;
  }
  return false;
}

// Walk asks OutputEvidence only about names that pass here, so the suffixes must stay in step with
// those in StemParts.
bool LooksLikeStem(const std::string& name) {
  const size_t dot = name.find_last_of('.');
  if (dot == std::string::npos) return false;
  const std::string stem = name.substr(0, dot);
  for (const std::string suffix : {".transient", ".sustain", ".shaped"}) {
    if (stem.size() > suffix.size() &&
        stem.compare(stem.size() - suffix.size(), suffix.size(), suffix) == 0) {
      return true;
    }
  }
  return false;
}

InputList ListInputs(const SplitOptions& options) {
  InputList list;
  struct stat output_folder {};
  const bool has_output_folder =
      !options.output_folder.empty() && stat(options.output_folder.c_str(), &output_folder) == 0;
  const auto is_walked = [&](const std::string& input) {
    return options.recursive && input != kStandardInput && IsFolder(input);
  };
  // Several folders keep their names under -o DIR, so that their files cannot meet.
  const bool name_folders =
      !options.output_folder.empty() &&
      std::count_if(options.inputs.begin(), options.inputs.end(), is_walked) > 1;
  for (const std::string& input : options.inputs) {
    if (is_walked(input)) {
      struct stat status {};
      stat(input.c_str(), &status);
      std::vector<FolderId> open_folders = {{status.st_dev, status.st_ino}};
      const std::string output_root =
          name_folders ? Join(options.output_folder, FolderName(input)) : options.output_folder;
      const size_t before = list.jobs.size();
      Walk(input, "", output_root, output_folder, has_output_folder, open_folders, list);
      // Only kept files count, so a folder holding just "kick.transient.wav" and
      // "kick.sustain.wav" ends here too: each is evidence against the other and both are left
      // out.
      if (list.jobs.size() == before) {
        list.errors.push_back({input, "no audio files in the folder " + Quoted(input)});
      }
      continue;
    }
    // An input named outright is tested for neither extension nor stem suffix, so an earlier stem
    // can be given on purpose.
    list.jobs.push_back({input, options.output_folder});
  }
  return list;
}

}  // namespace split

#include "tools/brindle-split/InputList.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "tools/brindle-split/SplitError.h"
#include "tools/brindle-split/StemPaths.h"

namespace split {
namespace {

std::string ExtensionOf(const std::string& name) {
  const size_t dot = name.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? "" : name.substr(dot + 1);
}

// Adds the audio files below `folder`; `relative` is its path below the
// folder named on the command line.
void Walk(const std::string& folder, const std::string& relative, const SplitOptions& options,
          const struct stat& output_folder, bool has_output_folder, InputList& list) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) {
    list.errors.push_back(
        {folder, "cannot read the folder " + Quoted(folder) + ": " + std::strerror(errno)});
    return;
  }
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
    if (stat(path.c_str(), &status) != 0) continue;
    if (S_ISDIR(status.st_mode)) {
      // Not into the stems' own folder, nor round a link loop back.
      if (has_output_folder && status.st_dev == output_folder.st_dev &&
          status.st_ino == output_folder.st_ino) {
        continue;
      }
      Walk(path, Join(relative, name), options, output_folder, has_output_folder, list);
    } else if (S_ISREG(status.st_mode) && HasAudioExtension(name) && !LooksLikeStem(name)) {
      SplitJob job;
      job.input = path;
      if (!options.output_folder.empty()) job.output_folder = Join(options.output_folder, relative);
      list.jobs.push_back(job);
    }
  }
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
  for (const std::string& input : options.inputs) {
    struct stat status {};
    if (options.recursive && input != kStandardInput && stat(input.c_str(), &status) == 0 &&
        S_ISDIR(status.st_mode)) {
      const size_t before = list.jobs.size();
      Walk(input, "", options, output_folder, has_output_folder, list);
      if (list.jobs.size() == before) {
        list.errors.push_back({input, "no audio files in the folder " + Quoted(input)});
      }
      continue;
    }
    list.jobs.push_back({input, options.output_folder});
  }
  return list;
}

}  // namespace split

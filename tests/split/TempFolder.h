/*
 * Gives a test a folder of its own, with helpers to name, write, list and read files in it. The
 * constructor creates the folder and the destructor deletes it, so paths taken from the object
 * must not outlive it. An empty path_ means that creation failed, and nothing is removed then.
 */
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <fstream>
#include <string>
#include <vector>

namespace split::testing {

// A fresh folder under $TMPDIR (or /tmp), removed with everything in it.
class TempFolder {
 public:
  TempFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/brindle-split-test.XXXXXX";
    // mkdtemp replaces the X characters in place, so it needs a writable buffer ending in a null
    // character.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) != nullptr) path_ = buffer.data();
  }
  ~TempFolder() {
    if (!path_.empty()) RemoveTree(path_);
  }
  // A copy would remove the folder while the other object still uses it.
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  // Names in the folder (not recursive), sorted, without "." and "..".
  static std::vector<std::string> List(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
      while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
      }
      closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  std::vector<std::string> List() const { return List(path_); }

  void WriteText(const std::string& name, const std::string& text) const {
    std::ofstream(*this / name, std::ios::binary) << text;
  }

 private:
  static void RemoveTree(const std::string& path) {
    // lstat does not follow links, so a link to a folder is unlinked and its target left alone.
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0) return;
    if (S_ISDIR(status.st_mode)) {
      // A test may have taken permissions away; listing and emptying the folder needs them back.
      chmod(path.c_str(), 0700);
      for (const std::string& name : List(path)) RemoveTree(path + "/" + name);
      rmdir(path.c_str());
    } else {
      unlink(path.c_str());
    }
  }

  std::string path_;
};

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace split::testing

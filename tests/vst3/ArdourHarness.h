#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace vst3test {

// Runs Debian's Ardour 7 tools against a bundle with a home folder of their own,
// so no user cache, configuration or plug-in folder is read or written.
class ArdourHarness {
 public:
  ArdourHarness();
  ~ArdourHarness();
  ArdourHarness(const ArdourHarness&) = delete;
  ArdourHarness& operator=(const ArdourHarness&) = delete;

  // Ardour's library folder (with the scanner and the libraries it needs), or empty.
  const std::string& LibraryFolder() const { return library_folder_; }
  bool Found() const { return !library_folder_.empty(); }
  const std::filesystem::path& Home() const { return home_; }

  // A folder holding only a copy of `bundle`, for Ardour's VST3 search path.
  std::filesystem::path PluginFolderWith(const std::string& bundle);

  // Runs ardour-vst3-scanner on `bundle`; answers its output. The cache entry it
  // writes lands below Home().
  std::string Scan(const std::string& bundle, int* status = nullptr);

  // Runs `script` with Ardour's Lua session tool, Dummy backend, `plugin_folder` as
  // the plug-in path named by `path_variable` (VST3_PATH, LV2_PATH); answers its output.
  std::string RunLua(const std::string& script, const std::filesystem::path& plugin_folder,
                     int* status = nullptr, const std::string& path_variable = "VST3_PATH");

  static std::string Quoted(const std::string& text);
  // Every line "RESULT <key> <value>" a script printed, by key.
  static std::map<std::string, std::string> Results(const std::string& output);
  // The number a script reported under `key`; -12345 when it reported none.
  static double Number(const std::map<std::string, std::string>& results, const std::string& key);
  // A session script for RunLua: `build` (Lua defining `local function build()`,
  // which may call `report(key, value)`; statements outside it run before the
  // session is created) runs in a new session in `session_dir`;
  // the session is saved, closed and loaded again, and the first plug-in of each
  // route reports "reloaded" and "value<i>" for its parameters 0 .. last_parameter.
  // Reports "saved", and "done" at the end.
  static std::string SessionRoundTrip(const std::string& session_dir, const std::string& build,
                                      int last_parameter);

 private:
  std::string Environment() const;
  std::string Run(const std::string& command, int* status);

  std::string library_folder_;
  std::filesystem::path home_;
};

}  // namespace vst3test

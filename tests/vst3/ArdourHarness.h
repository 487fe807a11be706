#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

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

  // Puts a Lua script (a DSP script for ARDOUR.LuaAPI.new_luaproc, say) where
  // Ardour looks for the user's own: its configuration folder below Home().
  void InstallLuaScript(const std::string& file_name, const std::string& script);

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
  // The base64 of Ardour's <chunk> contents (padding and line breaks skipped).
  static std::vector<uint8_t> FromBase64(const std::string& text);
  static std::string ToBase64(const std::vector<uint8_t>& bytes);
  // An inspect() for RunSession: for the first plug-in of each route it reports
  // "reloaded" (its display name) and "value0" ... the values of its first
  // `values` parameters.
  static std::string InspectReloadedPlugin(int values);

  // What a session script reported: every line "RESULT <key> <value>" it printed.
  struct SessionRun {
    std::map<std::string, std::string> results;
    std::string output;
    int status = 0;
    bool Finished() const { return results.count("done") == 1; }
    // The value reported for `key` as a number (-12345 when it is missing).
    double Number(const std::string& key) const;
  };

  // Scans `bundle` into Ardour's cache and runs a session with it on the VST3
  // path: `functions` defines build() and inspect(), both of which may call
  // report(key, value) (statements outside them run before the session is
  // created). The session is created, built, saved, closed, loaded again and
  // inspected; "done" is reported at the end. An LV2 bundle (path_variable
  // LV2_PATH) needs no scan: Ardour reads LV2 bundles itself when it starts.
  SessionRun RunSession(const std::string& bundle, const std::string& functions,
                        const std::string& path_variable = "VST3_PATH");
  // Loads the session RunSession saved (as it is now on disk) and runs inspect(),
  // the plug-in folder on `path_variable`.
  SessionRun ReloadSession(const std::string& functions,
                           const std::string& path_variable = "VST3_PATH");
  // Scans `bundle` into Ardour's cache, puts `session_file` (a session another
  // build saved, named brindle.ardour there) into the session folder, loads it
  // and runs inspect() as ReloadSession does.
  SessionRun LoadSavedSession(const std::string& bundle, const std::filesystem::path& session_file,
                              const std::string& functions);
  std::filesystem::path SessionFolder() const { return home_ / "session"; }
  // Runs `script`, which may call report(key, value), with the plug-in folder of
  // the last PluginFolderWith on `path_variable` (a session of the test's own).
  SessionRun RunScript(const std::string& script, const std::string& path_variable);

 private:
  std::filesystem::path PluginFolder() const { return home_ / "vst3"; }
  std::string ReloadScript() const;
  std::string Environment() const;
  std::string Run(const std::string& command, int* status);

  std::string library_folder_;
  std::filesystem::path home_;
};

}  // namespace vst3test

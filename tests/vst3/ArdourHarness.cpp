/*
 * Drives Ardour's command line tools through the shell, inside a temporary home folder that lives
 * as long as the object. Session calls join the report helper, the caller's Lua functions and
 * fixed create or reload steps into one script, run it, and parse the RESULT lines it printed into
 * a map. The bundle has to be copied below that home, and a VST3 one scanned, before a session can
 * load it. The base64 helpers stand apart and convert the chunk text of saved sessions.
 */
#include "tests/vst3/ArdourHarness.h"

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vst3test {

namespace fs = std::filesystem;

// The first folder with an executable scanner wins. With none, library_folder_ stays empty and
// Found() is false, but the home folder is still made.
ArdourHarness::ArdourHarness() {
  for (const char* folder : {"/usr/lib/ardour7", "/usr/lib64/ardour7",
                             "/usr/lib/x86_64-linux-gnu/ardour7", "/usr/local/lib/ardour7"}) {
    if (access((fs::path(folder) / "ardour-vst3-scanner").c_str(), X_OK) == 0) {
      library_folder_ = folder;
      break;
    }
  }
  // mkdtemp writes the folder's final name over the X's, so this must be a writable array.
  char pattern[] = "/tmp/brindle-ardour-XXXXXX";
  if (mkdtemp(pattern) == nullptr) throw std::runtime_error("no temporary folder");
  home_ = pattern;
}

ArdourHarness::~ArdourHarness() {
  std::error_code ignored;
  fs::remove_all(home_, ignored);
}

// The count goes into the script as an inclusive Lua bound: 3 loops from 0 to 2, and 0 gives "0,
// -1", which runs no times. Routes share the same keys, so the last one with a plug-in is what the
// results map keeps.
std::string ArdourHarness::InspectReloadedPlugin(int values) {
  return "local function inspect()\n"
         "  for route in Session:get_routes():iter() do\n"
         "    local reloaded = route:nth_plugin(0)\n"
         "    if not reloaded:isnil() then\n"
         "      report(\"reloaded\", reloaded:display_name())\n"
         "      for i = 0, " + std::to_string(values - 1) +
         " do report(\"value\" .. i, ARDOUR.LuaAPI.get_processor_param(reloaded, i)) end\n"
         "    end\n"
         "  end\n"
         "end\n";
}

// Nothing can be escaped inside single quotes, so each quote closes the string, adds an escaped
// quote and opens it again: it's becomes 'it'\''s'.
std::string ArdourHarness::Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

void ArdourHarness::InstallLuaScript(const std::string& file_name, const std::string& script) {
  const fs::path folder = home_ / ".config" / "ardour7" / "scripts";
  fs::create_directories(folder);
  std::ofstream(folder / file_name) << script;
}

fs::path ArdourHarness::PluginFolderWith(const std::string& bundle) {
  const fs::path folder = PluginFolder();
  fs::create_directories(folder);
  // Resolving the path first gives the bundle's real folder name even for a relative or linked
  // path; the callers that scan this copy work out its name the same way.
  const fs::path copy = folder / fs::weakly_canonical(bundle).filename();
  fs::copy(bundle, copy, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  // Ardour trusts a cache entry only when it is newer than the module, to the
  // second: a module built a moment ago must not look as new as its entry.
  const auto earlier = fs::file_time_type::clock::now() - std::chrono::hours(1);
  for (const auto& item : fs::recursive_directory_iterator(copy)) {
    if (item.is_regular_file()) fs::last_write_time(item.path(), earlier);
  }
  return folder;
}

namespace {
const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}  // namespace

std::vector<uint8_t> ArdourHarness::FromBase64(const std::string& text) {
  std::vector<uint8_t> bytes;
  uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    // strchr also finds the terminating zero, so without the check for '\0' such a character would
    // count as digit 64.
    const char* at = std::strchr(kBase64, c);
    if (c == '\0' || at == nullptr) continue;  // padding, line breaks
    bits = (bits << 6) | static_cast<uint32_t>(at - kBase64);
    if (++count == 4) {
      for (int shift : {16, 8, 0}) bytes.push_back(static_cast<uint8_t>(bits >> shift));
      bits = 0;
      count = 0;
    }
  }
  // Leftover digits are shifted up to the 24-bit layout of a full group. "TWE=" leaves 19, 22 and
  // 4, which become 0x4D6100 and give the bytes 0x4D and 0x61. A single leftover digit holds only
  // 6 bits and is dropped.
  if (count == 3) {
    bits <<= 6;
    bytes.push_back(static_cast<uint8_t>(bits >> 16));
    bytes.push_back(static_cast<uint8_t>(bits >> 8));
  } else if (count == 2) {
    bits <<= 12;
    bytes.push_back(static_cast<uint8_t>(bits >> 16));
  }
  return bytes;
}

// Missing bytes of the last group count as zero bits and their digits become '='. The lone byte
// 0x4D gives 0x4D0000, so digits 19 and 16: "TQ==".
std::string ArdourHarness::ToBase64(const std::vector<uint8_t>& bytes) {
  std::string text;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const size_t left = bytes.size() - i;
    const uint32_t bits = (static_cast<uint32_t>(bytes[i]) << 16) |
                          (left > 1 ? static_cast<uint32_t>(bytes[i + 1]) << 8 : 0) |
                          (left > 2 ? static_cast<uint32_t>(bytes[i + 2]) : 0);
    text += kBase64[(bits >> 18) & 63];
    text += kBase64[(bits >> 12) & 63];
    text += left > 1 ? kBase64[(bits >> 6) & 63] : '=';
    text += left > 2 ? kBase64[bits & 63] : '=';
  }
  return text;
}

// env -i drops the caller's whole environment, so a variable a tool needs must be named here or
// appended. The result ends in a space and may be followed by more assignments before the command.
std::string ArdourHarness::Environment() const {
  // Ardour keeps its cache below $XDG_CACHE_HOME (else $HOME/.cache) and its
  // configuration below $XDG_CONFIG_HOME: all inside our own home.
  return "env -i PATH=/usr/bin:/bin HOME=" + Quoted(home_.string()) +
         " XDG_CACHE_HOME=" + Quoted((home_ / ".cache").string()) +
         " XDG_CONFIG_HOME=" + Quoted((home_ / ".config").string()) +
         " LD_LIBRARY_PATH=" + Quoted(library_folder_) + " ";
}

// Each run overwrites the same log. The status is what std::system answers, not the plain exit
// code: on Linux, exit code 1 arrives as 256.
std::string ArdourHarness::Run(const std::string& command, int* status) {
  const fs::path log = home_ / "command.log";
  const int result = std::system((command + " > " + Quoted(log.string()) + " 2>&1").c_str());
  if (status != nullptr) *status = result;
  std::ifstream file(log);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

std::string ArdourHarness::Scan(const std::string& bundle, int* status) {
  return Run(Environment() + Quoted(library_folder_ + "/ardour-vst3-scanner") + " -f -v " +
                 Quoted(bundle),
             status);
}

std::string ArdourHarness::RunLua(const std::string& script, const fs::path& plugin_folder,
                                  int* status, const std::string& path_variable) {
  const fs::path script_file = home_ / "script.lua";
  std::ofstream(script_file) << script;
  // VST3_PATH is read on Ardour's first run, which a fresh home always is.
  const std::string data = "/usr/share/ardour7";
  const std::string config = "/etc/ardour7";
  // timeout ends a hanging session after 120 seconds and exits with 124, which arrives in status
  // as 31744.
  return Run("timeout 120 " + Environment() + "ARDOUR_DATA_PATH=" + Quoted(data) +
                 " ARDOUR_CONFIG_PATH=" + Quoted(config) +
                 " ARDOUR_DLL_PATH=" + Quoted(library_folder_) +
                 " " + path_variable + "=" + Quoted(plugin_folder.string()) + " " +
                 Quoted(library_folder_ + "/luasession") + " " + Quoted(script_file.string()),
             status);
}


// Text that is not a number, such as "true", becomes 0 through atof.
double ArdourHarness::SessionRun::Number(const std::string& key) const {
  auto it = results.find(key);
  return it == results.end() ? -12345.0 : std::atof(it->second.c_str());
}

namespace {

// The flush after each line keeps earlier results in the log if the tool crashes later. A key must
// be a single word, since RunScript splits there.
const char* const kReport = R"lua(
local function report(key, value)
  print("RESULT " .. key .. " " .. tostring(value))
  io.stdout:flush()
end
)lua";

}  // namespace

ArdourHarness::SessionRun ArdourHarness::RunSession(const std::string& bundle,
                                                    const std::string& functions,
                                                    const std::string& path_variable) {
  const fs::path plugins = PluginFolderWith(bundle);
  // Ardour's session tool knows only what a scan has put into its cache.
  if (path_variable == "VST3_PATH") Scan((plugins / fs::weakly_canonical(bundle).filename()).string());
  const std::string folder = "[[" + SessionFolder().string() + "]]";  // a Lua long string
  // All of this is one Lua chunk, so functions the caller declares local are visible to these
  // steps. The session must be saved and closed before the reload part reads it from disk.
  return RunScript(functions + R"lua(
create_session()lua" + folder + R"lua(, "brindle", 48000)
build()
collectgarbage()
ARDOUR.LuaAPI.wait_for_process_callback(4, 5000)  -- a few process cycles deliver the changes
report("saved", Session:save_state("", false, false, false, false, false) == 0)
close_session()
)lua" + ReloadScript(), path_variable);
}

// Neither copies nor scans a bundle: it relies on the plug-in folder and cache that an earlier
// RunSession or LoadSavedSession on this object left.
ArdourHarness::SessionRun ArdourHarness::ReloadSession(const std::string& functions,
                                                       const std::string& path_variable) {
  return RunScript(functions + ReloadScript(), path_variable);
}

ArdourHarness::SessionRun ArdourHarness::LoadSavedSession(const std::string& bundle,
                                                          const fs::path& session_file,
                                                          const std::string& functions) {
  const fs::path plugins = PluginFolderWith(bundle);
  Scan((plugins / fs::weakly_canonical(bundle).filename()).string());
  fs::create_directories(SessionFolder());
  // The file name must match the "brindle" that ReloadScript passes to load_session.
  fs::copy_file(session_file, SessionFolder() / "brindle.ardour",
                fs::copy_options::overwrite_existing);
  return ReloadSession(functions);
}

// "done" is reported last, so Finished() also tells that the steps before it were reached.
std::string ArdourHarness::ReloadScript() const {
  const std::string folder = "[[" + SessionFolder().string() + "]]";
  return R"lua(
load_session()lua" + folder + R"lua(, "brindle")
ARDOUR.LuaAPI.wait_for_process_callback(4, 5000)
inspect()
collectgarbage()
close_session()
report("done", true)
)lua";
}

ArdourHarness::SessionRun ArdourHarness::RunScript(const std::string& script,
                                                   const std::string& path_variable) {
  SessionRun run;
  run.output = RunLua(kReport + script, PluginFolder(), &run.status, path_variable);
  std::istringstream lines(run.output);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string tag, key, value;
    // Other tool output is skipped. "RESULT reloaded Brindle Stereo" stores "Brindle Stereo" under
    // "reloaded"; a key without a value stores an empty text, and a repeated key keeps its last
    // value.
    if (words >> tag >> key && tag == "RESULT") {
      std::getline(words >> std::ws, value);
      run.results[key] = value;
    }
  }
  return run;
}

}  // namespace vst3test

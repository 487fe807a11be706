#include "tests/vst3/ArdourHarness.h"

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vst3test {

namespace fs = std::filesystem;

ArdourHarness::ArdourHarness() {
  for (const char* folder : {"/usr/lib/ardour7", "/usr/lib64/ardour7",
                             "/usr/lib/x86_64-linux-gnu/ardour7", "/usr/local/lib/ardour7"}) {
    if (access((fs::path(folder) / "ardour-vst3-scanner").c_str(), X_OK) == 0) {
      library_folder_ = folder;
      break;
    }
  }
  char pattern[] = "/tmp/brindle-ardour-XXXXXX";
  if (mkdtemp(pattern) == nullptr) throw std::runtime_error("no temporary folder");
  home_ = pattern;
}

ArdourHarness::~ArdourHarness() {
  std::error_code ignored;
  fs::remove_all(home_, ignored);
}

std::string ArdourHarness::Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::map<std::string, std::string> ArdourHarness::Results(const std::string& output) {
  std::map<std::string, std::string> results;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string tag, key, value;
    if (words >> tag >> key && tag == "RESULT") {
      std::getline(words >> std::ws, value);
      results[key] = value;
    }
  }
  return results;
}

double ArdourHarness::Number(const std::map<std::string, std::string>& results,
                             const std::string& key) {
  auto it = results.find(key);
  return it == results.end() ? -12345.0 : std::atof(it->second.c_str());
}

// Lua references to routes and processors keep them alive: each step runs in a
// function of its own and the references are collected before a session closes.
std::string ArdourHarness::SessionRoundTrip(const std::string& session_dir,
                                            const std::string& build, int last_parameter) {
  return R"lua(
local function report(key, value)
  print("RESULT " .. key .. " " .. tostring(value))
  io.stdout:flush()
end
local session_dir = ")lua" + session_dir + R"lua("
)lua" + build + R"lua(
local function inspect()
  for route in Session:get_routes():iter() do
    local reloaded = route:nth_plugin(0)
    if not reloaded:isnil() then
      report("reloaded", reloaded:display_name())
      for i = 0, )lua" + std::to_string(last_parameter) + R"lua( do
        report("value" .. i, ARDOUR.LuaAPI.get_processor_param(reloaded, i))
      end
    end
  end
end

create_session(session_dir, "brindle", 48000)
build()
collectgarbage()
ARDOUR.LuaAPI.usleep(300000)  -- a few process cycles deliver the changes
report("saved", Session:save_state("", false, false, false, false, false) == 0)
close_session()
load_session(session_dir, "brindle")
ARDOUR.LuaAPI.usleep(300000)
inspect()
collectgarbage()
close_session()
report("done", true)
)lua";
}

fs::path ArdourHarness::PluginFolderWith(const std::string& bundle) {
  const fs::path folder = home_ / "vst3";
  fs::create_directories(folder);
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

std::string ArdourHarness::Environment() const {
  // Ardour keeps its cache below $XDG_CACHE_HOME (else $HOME/.cache) and its
  // configuration below $XDG_CONFIG_HOME: all inside our own home.
  return "env -i PATH=/usr/bin:/bin HOME=" + Quoted(home_.string()) +
         " XDG_CACHE_HOME=" + Quoted((home_ / ".cache").string()) +
         " XDG_CONFIG_HOME=" + Quoted((home_ / ".config").string()) +
         " LD_LIBRARY_PATH=" + Quoted(library_folder_) + " ";
}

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
  return Run("timeout 120 " + Environment() + "ARDOUR_DATA_PATH=" + Quoted(data) +
                 " ARDOUR_CONFIG_PATH=" + Quoted(config) +
                 " ARDOUR_DLL_PATH=" + Quoted(library_folder_) +
                 " " + path_variable + "=" + Quoted(plugin_folder.string()) + " " +
                 Quoted(library_folder_ + "/luasession") + " " + Quoted(script_file.string()),
             status);
}

}  // namespace vst3test

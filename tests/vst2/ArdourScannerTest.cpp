// A real host accepts every binary: Ardour's VST2 scanner loads each, queries it
// and writes a cache entry describing it. The scanner's exit status says nothing
// about acceptance (it is 0 for modules it refuses too); the entries do. One
// scanner run takes them all, as Ardour's own scan does.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/vst2/Vst2Plugins.h"

namespace vst2test {
namespace {

namespace fs = std::filesystem;

// Hands every plug-in binary to Ardour's scanner in one child process and compares the cache
// entries it leaves with the plug-in table. TempDir owns the folder with the scanner's home, cache
// and log and removes it on destruction, so it has to outlive the reading of the entries.
// RunScanner produces the entries, CacheEntries finds them, and Text and Attributes turn them into
// the name and value pairs that the test checks.
class TempDir {
 public:
  TempDir() {
    // mkdtemp writes the chosen name over the X's, hence the mutable string. On failure path_
    // stays empty, which the destructor skips and the test checks.
    std::string pattern = (fs::temp_directory_path() / "brindle-ardour-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

// Runs the scanner on `modules` in `dir` with a home and cache folder of its own;
// answers the exit status, with the scanner's output in `log`.
int RunScanner(const fs::path& dir, const std::vector<std::string>& modules, std::string& log) {
  const fs::path log_path = dir / "scanner.log";
  const std::string scanner = BRINDLE_ARDOUR_VST_SCANNER;
  const std::string library_dir = fs::path(scanner).parent_path().string();
  fs::create_directories(dir / "home");
  fs::create_directories(dir / "cache");
  const pid_t child = fork();
  if (child == 0) {
    // From here on relative paths resolve in dir. Leaving by _exit keeps the child from flushing
    // stdio buffers copied from the test process; 126 marks a failed preparation, 127 a failed
    // exec.
    if (chdir(dir.c_str()) != 0) _exit(126);
    const std::string home = "HOME=" + (dir / "home").string();
    const std::string cache = "XDG_CACHE_HOME=" + (dir / "cache").string();
    const std::string libraries = "LD_LIBRARY_PATH=" + library_dir;
    // Replaces the whole environment, so variables set for the test run don't reach the scanner.
    std::vector<std::string> environment = {home, cache, libraries, "LANG=C", "PATH=/usr/bin:/bin"};
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<std::string> arguments = {scanner, "-v", "-f"};
    arguments.insert(arguments.end(), modules.begin(), modules.end());
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    FILE* out = std::freopen(log_path.c_str(), "w", stdout);
    // dup2 makes both streams share one open file and offset, so neither overwrites the other's
    // text in the log.
    if (out == nullptr || dup2(fileno(stdout), STDERR_FILENO) < 0) _exit(126);
    execve(scanner.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  int status = 0;
  // The wait also makes sure the scanner has exited before its log is read. On failure log is left
  // as it was.
  if (child < 0 || waitpid(child, &status, 0) != child) return -1;
  std::ifstream in(log_path);
  std::stringstream text;
  text << in.rdbuf();
  log = text.str();
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Searches the whole tree, so an entry in an unexpected folder is still found and can be reported.
// Iteration order is unspecified, so entries can't be matched to modules by position.
std::vector<fs::path> CacheEntries(const fs::path& dir) {
  std::vector<fs::path> entries;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file() && entry.path().extension() == ".v2i") entries.push_back(entry.path());
  }
  return entries;
}

// The attributes of the first <element ...> tag; the scanner writes them as
// name="value" pairs.
std::map<std::string, std::string> Attributes(const std::string& xml, const std::string& element) {
  std::map<std::string, std::string> attributes;
  const size_t start = xml.find("<" + element + " ");
  if (start == std::string::npos) return attributes;
  const size_t end = xml.find('>', start);
  if (end == std::string::npos) return attributes;
  // Skips the bracket, the element name and the space. With VST2Info at offset 0, at is 10; if
  // id="5" follows, equals is 12, close is 15 and the value is 15 - 12 - 2 = 1 character long.
  size_t at = start + element.size() + 2;
  while (at < end) {
    const size_t equals = xml.find("=\"", at);
    if (equals == std::string::npos || equals > end) break;
    const size_t close = xml.find('"', equals + 2);
    if (close == std::string::npos || close > end) break;
    std::string name = xml.substr(at, equals - at);
    name.erase(0, name.find_first_not_of(" \t\n"));
    attributes[name] = xml.substr(equals + 2, close - equals - 2);
    at = close + 1;
  }
  return attributes;
}

std::string Text(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(ArdourScanner, AcceptsEveryBinary) {
  const std::string scanner = BRINDLE_ARDOUR_VST_SCANNER;
  if (scanner.empty() || access(scanner.c_str(), X_OK) != 0)
    GTEST_SKIP() << "ardour-vst-scanner not installed (Debian package ardour)";
  TempDir dir;
  ASSERT_FALSE(dir.Path().empty());

  std::vector<std::string> modules;
  for (const PluginCase& c : PluginCases()) {
    const Vst2Binary* binary = Vst2BinaryOf(c.unique_id);
    ASSERT_NE(binary, nullptr) << c.name;
    // Keeps the order of PluginCases(), because the checks below use one index for both lists.
    modules.push_back(binary->path);
  }
  std::string log;
  RunScanner(dir.Path(), modules, log);

  // The entries by the binary they describe.
  std::map<fs::path, std::string> entries;
  for (const fs::path& entry : CacheEntries(dir.Path())) {
    EXPECT_EQ(entry.parent_path(), dir.Path() / "cache" / "ardour7" / "vst") << "the cache follows XDG_CACHE_HOME";
    const std::string xml = Text(entry);
    const auto cache = Attributes(xml, "VST2Cache");
    // An entry naming no binary goes under the empty path. Entries with the same key replace one
    // another, so duplicates don't add to the count checked below.
    entries[cache.count("binary") ? fs::path(cache.at("binary")) : fs::path()] = xml;
  }
  ASSERT_EQ(entries.size(), modules.size()) << "scanner output:\n" << log;

  for (size_t i = 0; i < modules.size(); ++i) {
    const PluginCase& c = PluginCases()[i];
    SCOPED_TRACE(c.name);
    ASSERT_EQ(entries.count(modules[i]), 1u) << modules[i] << " has no entry; scanner output:\n" << log;
    const std::string& xml = entries.at(modules[i]);
    const auto info = Attributes(xml, "VST2Info");
    ASSERT_FALSE(info.empty()) << "the module was refused:\n" << xml << "\n" << log;
    EXPECT_EQ(info.at("name"), c.name);
    EXPECT_EQ(info.at("creator"), "Dunmarsh");
    EXPECT_EQ(info.at("id"), std::to_string(c.unique_id));
    EXPECT_EQ(info.at("category"), "Effect");
    EXPECT_EQ(info.at("n_inputs"), std::to_string(c.inputs));
    EXPECT_EQ(info.at("n_outputs"), std::to_string(c.outputs));
    EXPECT_EQ(info.at("n_midi_inputs"), "0");
    EXPECT_EQ(info.at("is_instrument"), "0");
    EXPECT_EQ(info.at("can_process_replace"), "1");
    EXPECT_EQ(info.at("has_editor"), DescriptionOf(c)->has_editor ? "1" : "0");
  }
  // The original, written out as hosts have stored it.
  const auto original = Attributes(entries[modules[0]], "VST2Info");
  // A literal, so a changed plug-in table can't carry this check along; the plug-in it describes
  // has to stay first in the table. The entry holds the id in decimal: 0x79767030 is 2037805104.
  EXPECT_EQ(original.at("id"), std::to_string(0x79767030));
  EXPECT_EQ(original.at("n_outputs"), "2");
}

}  // namespace
}  // namespace vst2test

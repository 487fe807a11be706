// A real host accepts the module: Ardour's VST2 scanner loads it, queries it and
// writes a cache entry describing it. The scanner's exit status says nothing
// about acceptance (it is 0 for modules it refuses too); the entry does.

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

namespace {

namespace fs = std::filesystem;

// Runs the installed scanner on the module in a child process and checks the cache entry it leaves
// behind. The scanner works inside a fresh temporary folder, with its home, cache and log below
// it, so results of earlier runs cannot be mistaken for new ones. The test finds the entry by its
// extension, reads its tags into maps and compares the attributes. The folder and its contents go
// when TempDir leaves scope, so everything must be read before then.
class TempDir {
 public:
  TempDir() {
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

// Runs the scanner in `dir` with a home and cache folder of its own; answers
// the exit status, with the scanner's output in `log`.
int RunScanner(const fs::path& dir, const std::string& module, std::string& log) {
  const fs::path log_path = dir / "scanner.log";
  const std::string scanner = BRINDLE_ARDOUR_VST_SCANNER;
  // Goes into LD_LIBRARY_PATH, so that the loader also looks for shared libraries beside the
  // scanner.
  const std::string library_dir = fs::path(scanner).parent_path().string();
  fs::create_directories(dir / "home");
  fs::create_directories(dir / "cache");
  const pid_t child = fork();
  // The child leaves through _exit, never by returning, so the test framework does not carry on in
  // a second process and inherited output buffers are not flushed twice.
  if (child == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    const std::string home = "HOME=" + (dir / "home").string();
    const std::string cache = "XDG_CACHE_HOME=" + (dir / "cache").string();
    const std::string libraries = "LD_LIBRARY_PATH=" + library_dir;
    // The whole environment of the scanner; execve adds nothing from the test's own.
    std::vector<std::string> environment = {home, cache, libraries, "LANG=C", "PATH=/usr/bin:/bin"};
    std::vector<char*> envp;
    // The pointers refer to the strings' own storage, so the vector must stay alive and unchanged
    // until execve. The null entry ends the list; argv below follows the same rules.
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<std::string> arguments = {scanner, "-v", "-f", module};
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    FILE* out = std::freopen(log_path.c_str(), "w", stdout);
    // Standard error joins the same open file, so both streams share one write position and do not
    // overwrite each other.
    if (out == nullptr || dup2(fileno(stdout), STDERR_FILENO) < 0) _exit(126);
    execve(scanner.c_str(), argv.data(), envp.data());
    // Reached only when execve fails, since on success it does not return.
    _exit(127);
  }
  int status = 0;
  // On this path `log` keeps its old contents. Waiting also ensures the log is complete before it
  // is read.
  if (child < 0 || waitpid(child, &status, 0) != child) return -1;
  std::ifstream in(log_path);
  std::stringstream text;
  text << in.rdbuf();
  log = text.str();
  // A scanner ended by a signal has no exit status and answers -1 too.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<fs::path> CacheEntries(const fs::path& dir) {
  std::vector<fs::path> entries;
  // Searches the whole folder, so an entry written in an unexpected place is still found and the
  // test can report where it went.
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file() && entry.path().extension() == ".v2i") entries.push_back(entry.path());
  }
  return entries;
}

// The attributes of the first <element ...> tag; the scanner writes them as
// name="value" pairs.
std::map<std::string, std::string> Attributes(const std::string& xml, const std::string& element) {
  std::map<std::string, std::string> attributes;
  // The space after the name keeps a longer element name with the same beginning from matching.
  const size_t start = xml.find("<" + element + " ");
  if (start == std::string::npos) return attributes;
  const size_t end = xml.find('>', start);
  if (end == std::string::npos) return attributes;
  // Skips the bracket, the name and the space: for VST2Info that is 1 + 8 + 1 = 10 characters.
  size_t at = start + element.size() + 2;
  while (at < end) {
    // For name="Brindle" starting at 0, `equals` is 4, the value starts at 6, `close` is 13, and
    // the length is 13 - 4 - 2 = 7.
    const size_t equals = xml.find("=\"", at);
    if (equals == std::string::npos || equals > end) break;
    const size_t close = xml.find('"', equals + 2);
    if (close == std::string::npos || close > end) break;
    std::string name = xml.substr(at, equals - at);
    // From the second pair on, the text before the name starts with the separator left behind the
    // previous closing quote.
    name.erase(0, name.find_first_not_of(" \t\n"));
    attributes[name] = xml.substr(equals + 2, close - equals - 2);
    at = close + 1;
  }
  return attributes;
}

TEST(ArdourScanner, AcceptsTheModule) {
  const std::string scanner = BRINDLE_ARDOUR_VST_SCANNER;
  // A machine without an executable scanner skips the test instead of failing it.
  if (scanner.empty() || access(scanner.c_str(), X_OK) != 0)
    GTEST_SKIP() << "ardour-vst-scanner not installed (Debian package ardour)";
  TempDir dir;
  ASSERT_FALSE(dir.Path().empty());

  std::string log;
  RunScanner(dir.Path(), BRINDLE_VST2_MODULE, log);
  const std::vector<fs::path> entries = CacheEntries(dir.Path());
  ASSERT_EQ(entries.size(), 1u) << "no cache entry; scanner output:\n" << log;
  EXPECT_EQ(entries[0].parent_path(), dir.Path() / "cache" / "ardour7" / "vst")
      << "the cache follows XDG_CACHE_HOME";

  std::ifstream in(entries[0]);
  std::stringstream text;
  text << in.rdbuf();
  const std::string xml = text.str();

  const auto cache = Attributes(xml, "VST2Cache");
  // A missing attribute becomes an empty path and fails the comparison, where at() alone would
  // throw.
  EXPECT_EQ(cache.count("binary") ? fs::path(cache.at("binary")) : fs::path(),
            fs::path(BRINDLE_VST2_MODULE));
  const auto info = Attributes(xml, "VST2Info");
  // Has to stop the test here, because at() below throws on a missing key.
  ASSERT_FALSE(info.empty()) << "the module was refused:\n" << xml << "\n" << log;
  EXPECT_EQ(info.at("name"), "Brindle");
  EXPECT_EQ(info.at("creator"), "Dunmarsh");
  // The entry holds the identifier in decimal, 2037805104.
  EXPECT_EQ(info.at("id"), std::to_string(0x79767030));
  EXPECT_EQ(info.at("category"), "Effect");
  EXPECT_EQ(info.at("n_inputs"), "1");
  EXPECT_EQ(info.at("n_outputs"), "2");
  EXPECT_EQ(info.at("n_midi_inputs"), "0");
  EXPECT_EQ(info.at("is_instrument"), "0");
  EXPECT_EQ(info.at("can_process_replace"), "1");
  // Both answers pass; only the form of the attribute is checked.
  EXPECT_TRUE(info.at("has_editor") == "0" || info.at("has_editor") == "1");
}

}  // namespace

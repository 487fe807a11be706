// A real host's verdict: Debian's Ardour scans the built bundle with its own
// scanner, and the cache entry it writes tells whether it accepted the module.
// The scanner's exit code says nothing about acceptance; the entry does.

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/vst3/Vst3TestModule.h"

namespace vst3test {
namespace {

namespace fs = std::filesystem;

// Ardour's library folder holds the scanner and the libraries it needs.
std::string FindScanner(std::string* library_folder) {
  for (const char* folder : {"/usr/lib/ardour7", "/usr/lib/ardour8", "/usr/lib64/ardour7",
                             "/usr/lib/x86_64-linux-gnu/ardour7", "/usr/local/lib/ardour7"}) {
    const fs::path scanner = fs::path(folder) / "ardour-vst3-scanner";
    if (access(scanner.c_str(), X_OK) == 0) {
      *library_folder = folder;
      return scanner.string();
    }
  }
  return std::string();
}

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string Attribute(const std::string& element, const std::string& name) {
  const std::regex pattern("\\s" + name + "=\"([^\"]*)\"");
  std::smatch match;
  return std::regex_search(element, match, pattern) ? match[1].str() : std::string("<missing>");
}

class ArdourScanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/brindle-ardour-scan-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    home_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(home_, ignored);
  }

  fs::path home_;
};

TEST_F(ArdourScanTest, ArdourAcceptsTheBundle) {
  std::string library_folder;
  const std::string scanner = FindScanner(&library_folder);
  ASSERT_FALSE(scanner.empty()) << "ardour-vst3-scanner not found: install Debian's ardour";

  // The scanner writes its cache below $XDG_CACHE_HOME (or $HOME/.cache): both
  // point into a folder of our own, so no user cache is touched or consulted.
  const std::string bundle = Vst3TestModule::BuiltBundle();
  const std::string command =
      "env -i PATH=/usr/bin:/bin HOME=" + Quoted(home_.string()) +
      " XDG_CACHE_HOME=" + Quoted((home_ / ".cache").string()) +
      " XDG_CONFIG_HOME=" + Quoted((home_ / ".config").string()) +
      " LD_LIBRARY_PATH=" + Quoted(library_folder) + " " + Quoted(scanner) + " -f -v " +
      Quoted(bundle) + " > " + Quoted((home_ / "scan.log").string()) + " 2>&1";
  const int exit_status = std::system(command.c_str());

  std::ifstream log_file(home_ / "scan.log");
  std::stringstream log;
  log << log_file.rdbuf();

  std::vector<fs::path> entries;
  for (const auto& item : fs::recursive_directory_iterator(home_)) {
    if (item.is_regular_file() && item.path().extension() == ".v3i") entries.push_back(item.path());
  }
  ASSERT_EQ(entries.size(), 1u) << "scanner status " << exit_status << ", output:\n" << log.str();
  std::ifstream entry_file(entries.front());
  std::stringstream entry_text;
  entry_text << entry_file.rdbuf();
  const std::string cache = entry_text.str();

  std::smatch match;
  ASSERT_TRUE(std::regex_search(cache, match, std::regex("<VST3Info\\s[^>]*>")))
      << "no accepted class in the cache entry:\n" << cache << "\nscanner output:\n" << log.str();
  const std::string info = match[0].str();
  EXPECT_EQ(Attribute(info, "uid"), "F2AEE70D00DE4F4E446E736879767030");
  EXPECT_EQ(Attribute(info, "name"), "Brindle");
  EXPECT_EQ(Attribute(info, "vendor"), "Dunmarsh");
  EXPECT_EQ(Attribute(info, "category"), "Fx|Dynamics");
  EXPECT_EQ(Attribute(info, "version"), "1.0.0");
  EXPECT_EQ(Attribute(info, "n_inputs"), "1");
  EXPECT_EQ(Attribute(info, "n_outputs"), "2");
  EXPECT_EQ(Attribute(info, "n_aux_inputs"), "0");
  EXPECT_EQ(Attribute(info, "n_midi_inputs"), "0");
  // Exactly one class, for the bundle we built.
  const std::regex class_entry("<VST3Info\\s");
  EXPECT_EQ(std::distance(std::sregex_iterator(cache.begin(), cache.end(), class_entry),
                          std::sregex_iterator()),
            1);
  EXPECT_NE(cache.find(fs::weakly_canonical(bundle).string()), std::string::npos) << cache;
}

}  // namespace
}  // namespace vst3test

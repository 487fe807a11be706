// A real host's verdict: Debian's Ardour scans the built bundle with its own
// scanner, and the cache entry it writes tells whether it accepted the module.
// The scanner's exit code says nothing about acceptance; the entry does.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/vst3/ArdourHarness.h"
#include "tests/hosts/vst3/Vst3TestModule.h"

namespace vst3test {
namespace {

namespace fs = std::filesystem;

std::string Attribute(const std::string& element, const std::string& name) {
  const std::regex pattern("\\s" + name + "=\"([^\"]*)\"");
  std::smatch match;
  return std::regex_search(element, match, pattern) ? match[1].str() : std::string("<missing>");
}

TEST(ArdourScanTest, ArdourAcceptsTheBundle) {
  ArdourHarness ardour;
  ASSERT_TRUE(ardour.Found()) << "ardour-vst3-scanner not found: install Debian's ardour";
  const std::string bundle = Vst3TestModule::BuiltBundle();
  int status = 0;
  const std::string output = ardour.Scan(bundle, &status);

  std::vector<fs::path> entries;
  for (const auto& item : fs::recursive_directory_iterator(ardour.Home())) {
    if (item.is_regular_file() && item.path().extension() == ".v3i") entries.push_back(item.path());
  }
  ASSERT_EQ(entries.size(), 1u) << "scanner status " << status << ", output:\n" << output;
  std::ifstream entry_file(entries.front());
  std::stringstream entry_text;
  entry_text << entry_file.rdbuf();
  const std::string cache = entry_text.str();

  std::smatch match;
  ASSERT_TRUE(std::regex_search(cache, match, std::regex("<VST3Info\\s[^>]*>")))
      << "no accepted class in the cache entry:\n" << cache << "\nscanner output:\n" << output;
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

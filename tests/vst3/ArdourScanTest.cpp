// A real host's verdict: Debian's Ardour scans the built bundle with its own
// scanner, and the cache entry it writes tells whether it accepted each class.
// The scanner's exit code says nothing about acceptance; the entry does.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "BrindleVersion.h"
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

// Every class as Ardour's cache must hold it: the channel counts are Ardour's
// own reading of the buses (main and auxiliary outputs counted apart).
struct ScannedClass {
  const char* uid;
  const char* name;
  const char* inputs;
  const char* outputs;
  const char* aux_outputs;
};
const ScannedClass kScannedClasses[] = {
    {"F2AEE70D00DE4F4E446E736879767030", "Brindle", "1", "2", "0"},
    {"F2AEE70D00DE4F4E446E736879767031", "Brindle Stereo", "2", "2", "2"},
    {"F2AEE70D00DE4F4E446E736879767032", "Brindle Shaper", "1", "1", "0"},
    {"F2AEE70D00DE4F4E446E736879767033", "Brindle Shaper Stereo", "2", "2", "0"},
};

TEST(ArdourScanTest, ArdourAcceptsEveryClassOfTheBundle) {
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
  EXPECT_NE(cache.find(fs::weakly_canonical(bundle).string()), std::string::npos) << cache;

  // The accepted classes, in the factory's order.
  std::vector<std::string> infos;
  const std::regex class_entry("<VST3Info\\s[^>]*>");
  for (auto it = std::sregex_iterator(cache.begin(), cache.end(), class_entry);
       it != std::sregex_iterator(); ++it) {
    infos.push_back(it->str());
  }
  ASSERT_EQ(infos.size(), std::size(kScannedClasses))
      << "cache entry:\n" << cache << "\nscanner output:\n" << output;
  for (size_t i = 0; i < infos.size(); ++i) {
    const ScannedClass& expected = kScannedClasses[i];
    const std::string& info = infos[i];
    EXPECT_EQ(Attribute(info, "uid"), expected.uid);
    EXPECT_EQ(Attribute(info, "name"), expected.name);
    EXPECT_EQ(Attribute(info, "vendor"), "Dunmarsh") << expected.name;
    EXPECT_EQ(Attribute(info, "category"), "Fx|Dynamics") << expected.name;
    EXPECT_EQ(Attribute(info, "version"), BRINDLE_VERSION_STRING) << expected.name;
    EXPECT_EQ(Attribute(info, "n_inputs"), expected.inputs) << expected.name;
    EXPECT_EQ(Attribute(info, "n_outputs"), expected.outputs) << expected.name;
    EXPECT_EQ(Attribute(info, "n_aux_inputs"), "0") << expected.name;
    EXPECT_EQ(Attribute(info, "n_aux_outputs"), expected.aux_outputs) << expected.name;
    EXPECT_EQ(Attribute(info, "n_midi_inputs"), "0") << expected.name;
  }
}

}  // namespace
}  // namespace vst3test

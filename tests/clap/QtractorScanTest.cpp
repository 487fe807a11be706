// The module installed with a prefix of our own, as Qtractor's out-of-process
// scanner sees it: it reads "CLAP:<path>" lines and prints one line per plug-in
// it accepts, "CLAP|name|inputs:outputs|midi|params|flags|file|index|hash"
// (nothing, or a plug-in file error, when it refuses one).
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "framework/plug/ModuleContents.h"
#include "tests/hosts/HostCommand.h"

namespace clap_test {
namespace {

namespace fs = std::filesystem;

using hostcommand::OutputOf;
using hostcommand::Split;

// The channels of a plug-in's main bus in one direction, as Qtractor counts them
// (it uses main ports alone).
int MainChannels(const plug::Table<plug::BusDescription>& buses) {
  return !buses.empty() && buses[0].role == plug::BusRole::kMain ? buses[0].channels.size() : 0;
}

// One scanner run over the installed module lists every plug-in, in the
// module's order, each with its main ports' channels, its parameters (and
// bypass), and the GUI flag for the plug-ins with an editor.
TEST(QtractorScan, ListsEveryPluginOfTheInstalledModule) {
  const fs::path scanner = BRINDLE_QTRACTOR_SCANNER;
  if (!fs::exists(scanner)) GTEST_SKIP() << "Qtractor's scanner is not installed: " << scanner;

  char pattern[] = "/tmp/brindle-clap-install-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path prefix = pattern;
  const std::string install = std::string("'") + BRINDLE_CMAKE_COMMAND + "' --install '" +
                              BRINDLE_BUILD_DIR + "' --component clap --prefix '" +
                              prefix.string() + "' > /dev/null";
  ASSERT_EQ(std::system(install.c_str()), 0) << install;
  const fs::path module = prefix / "lib" / "clap" / "Brindle.clap";
  ASSERT_TRUE(fs::is_regular_file(module)) << module;

  const std::string output = OutputOf("echo 'CLAP:" + module.string() + "' | timeout 60 '" +
                                 scanner.string() + "' 2>&1");
  std::vector<std::vector<std::string>> lines;
  for (const std::string& line : Split(output, '\n')) {
    if (line.rfind("CLAP|", 0) == 0) lines.push_back(Split(line, '|'));
  }
  const plug::Table<const plug::PluginDescription*> plugins = plug::ModulePlugins();
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(plugins.size())) << output;
  for (int i = 0; i < plugins.size(); ++i) {
    const plug::PluginDescription& p = *plugins[i];
    const std::vector<std::string>& fields = lines[static_cast<std::size_t>(i)];
    SCOPED_TRACE(p.effect_name);
    ASSERT_GE(fields.size(), 8u);
    EXPECT_EQ(fields[1], p.effect_name);
    EXPECT_EQ(fields[2], std::to_string(MainChannels(p.inputs)) + ":" + std::to_string(MainChannels(p.outputs)));
    EXPECT_EQ(fields[3], "0:0");  // no MIDI
    EXPECT_EQ(fields[4], std::to_string(p.parameters.size() + 1) + ":0");  // and bypass, all writable
    EXPECT_EQ(fields[5].find("GUI") != std::string::npos, p.has_editor) << fields[5];
    EXPECT_EQ(fields[6], module.string());
    EXPECT_EQ(fields[7], std::to_string(i));
  }
  // What Qtractor sessions hold of the original, written out.
  EXPECT_EQ(lines[0][1], "Brindle");
  EXPECT_EQ(lines[0][2], "1:2");
  EXPECT_EQ(lines[0][4], "9:0");

  std::error_code ignored;
  fs::remove_all(prefix, ignored);
}

}  // namespace
}  // namespace clap_test

// Every binary as Qtractor's out-of-process scanner sees it: it reads "VST:<path>"
// lines and prints one line per plug-in it accepts,
// "VST|name|inputs:outputs|midi in:out|params:outputs|flags|file|index|unique ID"
// (nothing for one it refuses). One run takes them all. The scanner leaves an
// instance of each open and unloads the binary: it must still end cleanly.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/hosts/HostCommand.h"
#include "tests/vst2/Vst2Plugins.h"

namespace vst2test {
namespace {

namespace fs = std::filesystem;

using hostcommand::OutputOf;
using hostcommand::Split;

TEST(QtractorScan, ListsEveryBinaryWithItsChannelsAndParameters) {
  const fs::path scanner = BRINDLE_QTRACTOR_SCANNER;
  if (!fs::exists(scanner)) GTEST_SKIP() << "Qtractor's scanner is not installed: " << scanner;

  std::string requests;
  for (const PluginCase& c : PluginCases()) {
    const Vst2Binary* binary = Vst2BinaryOf(c.unique_id);
    ASSERT_NE(binary, nullptr) << c.name;
    requests += "VST:" + binary->path + "\n";
  }
  int status = -1;
  const std::string output =
      OutputOf("printf '%s' '" + requests + "' | timeout 60 '" + scanner.string() + "' 2>&1", &status);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << output;
  // The lines by the file they name.
  std::map<std::string, std::vector<std::string>> listed;
  for (const std::string& line : Split(output, '\n')) {
    if (line.rfind("VST|", 0) != 0) continue;
    const std::vector<std::string> fields = Split(line, '|');
    ASSERT_GE(fields.size(), 9u) << line;
    EXPECT_EQ(listed.count(fields[6]), 0u) << "listed twice: " << line;
    listed[fields[6]] = fields;
  }
  ASSERT_EQ(listed.size(), PluginCases().size()) << output;

  for (const PluginCase& c : PluginCases()) {
    SCOPED_TRACE(c.name);
    const std::string path = Vst2BinaryOf(c.unique_id)->path;
    ASSERT_EQ(listed.count(path), 1u) << output;
    const std::vector<std::string>& fields = listed.at(path);
    EXPECT_EQ(fields[1], c.name);
    EXPECT_EQ(fields[2], std::to_string(c.inputs) + ":" + std::to_string(c.outputs));
    EXPECT_EQ(fields[3], "0:0");  // no MIDI
    EXPECT_EQ(fields[4], std::to_string(c.parameters) + ":0");
    // GUI with an editor of its own; the others get Qtractor's generic one.
    const bool gui = fields[5].find("GUI") != std::string::npos;
    EXPECT_EQ(gui, DescriptionOf(c)->has_editor) << fields[5];
    EXPECT_EQ(fields[7], "0");
    EXPECT_EQ(std::stoul(fields[8], nullptr, 16), static_cast<unsigned long>(static_cast<uint32_t>(c.unique_id)));
  }
}

}  // namespace
}  // namespace vst2test

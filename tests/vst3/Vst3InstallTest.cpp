// Installing with a prefix of our own puts a loadable bundle at
// <prefix>/lib/vst3/Brindle.vst3, with the binary in Contents/<cpu>-linux.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/hosts/vst3/Vst3TestModule.h"

namespace vst3test {
namespace {

namespace fs = std::filesystem;

// Runs the real CMake install step into a fresh temporary directory, then checks the binary and
// moduleinfo.json and loads the installed bundle.
TEST(Vst3InstallTest, InstallsTheBundleUnderLibVst3) {
  // A writable array, because mkdtemp replaces the X characters in place.
  char pattern[] = "/tmp/brindle-vst3-install-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path prefix = pattern;
  // The single quotes keep paths with spaces in one piece.
  const std::string command = std::string("'") + BRINDLE_CMAKE_COMMAND + "' --install '" +
                              BRINDLE_BUILD_DIR + "' --component brindle_vst3 --prefix '" +
                              prefix.string() + "' > /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  const fs::path bundle = prefix / "lib" / "vst3" / "Brindle.vst3";
  const fs::path binary = Vst3TestModule::BinaryInside(bundle.string());
  EXPECT_TRUE(fs::is_regular_file(binary)) << binary;
  EXPECT_TRUE(fs::is_regular_file(bundle / "Contents" / "Resources" / "moduleinfo.json"));
  {
    // The inner scope unloads the module before its files are deleted.
    Vst3TestModule module(bundle.string());
    EXPECT_TRUE(module.Loaded()) << module.Error();
  }
  // With an error code, a failed clean-up neither throws nor fails the test.
  std::error_code ignored;
  fs::remove_all(prefix, ignored);
}

}  // namespace
}  // namespace vst3test

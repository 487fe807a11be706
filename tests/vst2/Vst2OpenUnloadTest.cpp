// A host may unload a module with instances still open: Qtractor's scanner makes
// a second instance of each binary, never closes it, and unloads the binary
// while that instance's gain table is still being built in the background. No
// thread may then run the module's code that is gone (the scanner crashed on a
// binary whose table was still building). In a process of its own, without
// sanitizers: the instances left open leak by design.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/vst2/Vst2Plugins.h"

namespace vst2test {
namespace {

TEST(Vst2OpenUnload, EachModuleUnloadsWithInstancesLeftOpenAndNothingOfItRunsOn) {
  for (const PluginCase& c : PluginCases()) {
    const Vst2Binary* binary = Vst2BinaryOf(c.unique_id);
    ASSERT_NE(binary, nullptr) << c.name;
    for (int cycle = 0; cycle < 5; ++cycle) {
      SCOPED_TRACE(std::string(c.name) + ", cycle " + std::to_string(cycle));
      {
        Vst2Module module(binary->path);
        ASSERT_TRUE(module.Loaded()) << module.Error();
        // As the scanner does: one instance opened and closed, one made and left
        // open with its table building.
        {
          Vst2Instance closed(module.Entry());
          ASSERT_TRUE(closed.Valid());
          closed.Dispatch(vst2::op::kOpen);
        }
        vst2::EffectRecord* left_open = module.Entry()(nullptr);
        ASSERT_NE(left_open, nullptr);
        left_open->dispatcher(left_open, vst2::op::kGetPlugCategory, 0, 0, nullptr, 0.0f);
        left_open->set_parameter(left_open, 6, 0.9f);
      }
      void* still_loaded = dlopen(binary->path.c_str(), RTLD_NOW | RTLD_NOLOAD);
      EXPECT_EQ(still_loaded, nullptr) << "the module was not unloaded";
      if (still_loaded != nullptr) dlclose(still_loaded);
      // Long enough for a table build that went on past the unload to reach code
      // that is gone.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
}

}  // namespace
}  // namespace vst2test

// Hosts unload the module when its last instance closes (Ardour dlcloses it)
// and may load it again later: nothing of the module may outlive that, and a
// fresh load starts clean. This runs in its own process so that no other
// handle keeps the module loaded.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <vector>

#include "tests/hosts/vst2/Vst2TestHost.h"

namespace vst2test {
namespace {

TEST(Vst2Unload, ModuleUnloadsAfterItsLastInstanceAndLoadsAgain) {
  for (int cycle = 0; cycle < 3; ++cycle) {
    SCOPED_TRACE("cycle " + std::to_string(cycle));
    {
      Vst2Module module(BRINDLE_VST2_MODULE);
      ASSERT_TRUE(module.Loaded()) << module.Error();
      Vst2Instance instance(module.Entry());
      ASSERT_TRUE(instance.Valid());
      instance.Start();
      // Settings that start the gain table's background task right before close.
      instance.SetParameter(6, 0.9f);
      instance.SetParameter(7, 0.1f);
      std::vector<float> in(256, 0.25f), out0(256), out1(256);
      float* ins[] = {in.data()};
      float* outs[] = {out0.data(), out1.data()};
      instance.Record()->process_replacing(instance.Record(), ins, outs, 256);
      EXPECT_NEAR(out0[255] + out1[255], 0.25f, 1e-6f);
      instance.Close();
    }
    // Gone from the process: no symbol or thread kept it.
    void* still_loaded = dlopen(BRINDLE_VST2_MODULE, RTLD_NOW | RTLD_NOLOAD);
    EXPECT_EQ(still_loaded, nullptr);
    if (still_loaded != nullptr) dlclose(still_loaded);
  }
}

}  // namespace
}  // namespace vst2test

// Hosts unload a module when its last instance closes (Ardour dlcloses it)
// and may load it again later: nothing of the module may outlive that, and a
// fresh load starts clean; for every binary. This runs in its own process so
// that no other handle keeps a module loaded.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <vector>

#include "tests/vst2/Vst2Plugins.h"

namespace vst2test {
namespace {

TEST(Vst2Unload, EachModuleUnloadsAfterItsLastInstanceAndLoadsAgain) {
  for (const PluginCase& c : PluginCases()) {
    const Vst2Binary* binary = Vst2BinaryOf(c.unique_id);
    ASSERT_NE(binary, nullptr) << c.name;
    for (int cycle = 0; cycle < 3; ++cycle) {
      SCOPED_TRACE(std::string(c.name) + ", cycle " + std::to_string(cycle));
      {
        Vst2Module module(binary->path);
        ASSERT_TRUE(module.Loaded()) << module.Error();
        Vst2Instance instance(module.Entry());
        ASSERT_TRUE(instance.Valid());
        instance.Start();
        // Settings that start the gain table's background task right before close.
        instance.SetParameter(6, 0.9f);
        instance.SetParameter(7, 0.1f);
        ChannelBuffers<float> in(c.inputs, 256, 0.25f), out(c.outputs, 256);
        instance.Record()->process_replacing(instance.Record(), in.At(0), out.At(0), 256);
        EXPECT_LT(LargestPartsError(c, in, out), 1e-6);
        instance.Close();
      }
      // Gone from the process: no symbol or thread kept it.
      void* still_loaded = dlopen(binary->path.c_str(), RTLD_NOW | RTLD_NOLOAD);
      EXPECT_EQ(still_loaded, nullptr);
      if (still_loaded != nullptr) dlclose(still_loaded);
    }
  }
}

}  // namespace
}  // namespace vst2test

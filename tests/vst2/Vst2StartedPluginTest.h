#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/hosts/vst2/Vst2TestHost.h"

namespace vst2test {

// A fixture holding one instance of the module under test, opened the way
// hosts open it (Vst2Instance::Start).
class Vst2StartedPluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(BrindleModule().Loaded()) << BrindleModule().Error();
    plugin = std::make_unique<Vst2Instance>(BrindleModule().Entry());
    ASSERT_TRUE(plugin->Valid());
    plugin->Start();
  }

  // The display text of parameter `index` (op 7).
  std::string Display(int index) { return plugin->Text(vst2::op::kGetParamDisplay, index); }

  std::unique_ptr<Vst2Instance> plugin;
};

}  // namespace vst2test

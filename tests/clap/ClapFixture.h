#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "framework/plug/ModuleContents.h"
#include "tests/hosts/clap/ClapChecks.h"
#include "tests/hosts/clap/ClapTestHost.h"

namespace clap_test {

constexpr clap::Id kBypassId = testhost::kBypassParamId;
// Stable ids of the splitter's parameters, the same in every plug-in.
constexpr clap::Id kPowerId = 0, kAttackId = 1, kThresholdId = 5, kSlopeId = 6;

// The module, loaded once per test program and kept loaded (instances' gain-table
// threads may still be finishing when the program ends).
inline testhost::ClapModule& Module() {
  static testhost::ClapModule module(testhost::ClapModuleUnderTest(), /*keep_loaded=*/true);
  return module;
}

// The plug-ins the module offers, as their descriptions tell them: what the
// cases about the adapter run over.
inline std::vector<const plug::PluginDescription*> Plugins() {
  return std::vector<const plug::PluginDescription*>(plug::ModulePlugins().begin(),
                                                     plug::ModulePlugins().end());
}
// The original mono splitter, whose layouts hosts have stored.
inline const plug::PluginDescription& Original() { return *plug::ModulePlugins()[0]; }

// "Brindle Shaper Stereo" -> "BrindleShaperStereo", for test names.
inline std::string TestName(const plug::PluginDescription* description) {
  std::string name;
  for (const char* c = description->effect_name; *c != '\0'; ++c) {
    if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
  }
  return name;
}

#define CLAP_FOR_EVERY_PLUGIN(suite)                                          \
  INSTANTIATE_TEST_SUITE_P(EveryPlugin, suite, ::testing::ValuesIn(Plugins()), \
                           [](const auto& info) { return TestName(info.param); })

// Flattened channel arrays for one instance's ports, with pointer tables to pass.
template <typename Sample>
struct Channels {
  Channels(int inputs, int outputs, std::size_t frames, Sample fill = Sample(0))
      : in(static_cast<std::size_t>(inputs), std::vector<Sample>(frames, fill)),
        out(static_cast<std::size_t>(outputs), std::vector<Sample>(frames, fill)) {}
  std::vector<const Sample*> InPointers(std::size_t offset = 0) const {
    std::vector<const Sample*> pointers;
    for (const auto& channel : in) pointers.push_back(channel.data() + offset);
    return pointers;
  }
  std::vector<Sample*> OutPointers(std::size_t offset = 0) {
    std::vector<Sample*> pointers;
    for (auto& channel : out) pointers.push_back(channel.data() + offset);
    return pointers;
  }
  std::vector<std::vector<Sample>> in, out;
};

// A fresh instance of the original per test, activated at 48 kHz for blocks up
// to 4096 frames.
class ClapInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    instance_ = std::make_unique<testhost::ClapInstance>(Module());
    ASSERT_TRUE(instance_->Activate(48000.0, 1, 4096));
  }
  testhost::ClapInstance& In() { return *instance_; }
  std::unique_ptr<testhost::ClapInstance> instance_;
};

// The same for each plug-in of the module in turn (CLAP_FOR_EVERY_PLUGIN).
class ClapPluginTest : public ::testing::TestWithParam<const plug::PluginDescription*> {
 protected:
  void SetUp() override {
    instance_ = std::make_unique<testhost::ClapInstance>(Module(), Id());
    ASSERT_TRUE(instance_->Activate(48000.0, 1, 4096));
  }
  const plug::PluginDescription& Description() const { return *GetParam(); }
  std::string Id() const { return GetParam()->identity.clap_id; }
  testhost::ClapInstance& In() const { return *instance_; }
  // Another instance of the same plug-in.
  std::unique_ptr<testhost::ClapInstance> Another() const {
    return std::make_unique<testhost::ClapInstance>(Module(), Id());
  }
  std::unique_ptr<testhost::ClapInstance> instance_;
};

}  // namespace clap_test

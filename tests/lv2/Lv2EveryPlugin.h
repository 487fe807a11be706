#pragma once

// The module's plug-ins as the LV2 cases' parameter: each case about the
// adapter runs once per plug-in, named after it ("BrindleStereo").

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/plug/ModuleContents.h"
#include "tests/hosts/lv2/Lv2TestHost.h"

namespace lv2test {

inline std::vector<const plug::PluginDescription*> EveryPlugin() {
  const plug::Table<const plug::PluginDescription*> plugins = plug::ModulePlugins();
  return {plugins.begin(), plugins.end()};
}

inline std::string PluginCaseName(
    const ::testing::TestParamInfo<const plug::PluginDescription*>& info) {
  std::string name;
  for (const char* c = info.param->effect_name; *c != '\0'; ++c) {
    if ((*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9')) name += *c;
  }
  return name;
}

// A case over one plug-in, with what the built bundle says of it.
class EveryPluginCase : public ::testing::TestWithParam<const plug::PluginDescription*> {
 protected:
  void SetUp() override {
    info = Lv2World::Built().Find(Plugin().identity.lv2_uri);
    ASSERT_NE(info, nullptr) << Plugin().identity.lv2_uri << " not in " << Lv2World::BuiltBundle();
  }
  const plug::PluginDescription& Plugin() const { return *GetParam(); }

  Lv2World& world = Lv2World::Built();
  const Lv2PluginInfo* info = nullptr;
};

#define LV2_OVER_EVERY_PLUGIN(Suite) \
  INSTANTIATE_TEST_SUITE_P(EveryPlugin, Suite, ::testing::ValuesIn(EveryPlugin()), PluginCaseName)

}  // namespace lv2test

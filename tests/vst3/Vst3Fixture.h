#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/hosts/vst3/Vst3TestEffect.h"
#include "tests/hosts/vst3/Vst3TestModule.h"

namespace vst3test {

// Loads the built bundle for each test and unloads it afterwards.
class Vst3ModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = std::make_unique<Vst3TestModule>(Vst3TestModule::BuiltBundle());
    ASSERT_TRUE(module_->Loaded()) << module_->Error();
  }
  void TearDown() override { module_.reset(); }

  vst3::IPluginFactory* Factory() { return module_->Factory(); }

  std::unique_ptr<Vst3TestModule> module_;
};

// A module with one effect instance, initialised and set up for 32-bit blocks.
class Vst3EffectTest : public Vst3ModuleTest {
 protected:
  void SetUp() override {
    Vst3ModuleTest::SetUp();
    effect_ = std::make_unique<Vst3TestEffect>(Factory());
    ASSERT_TRUE(effect_->Valid());
    effect_->Prepare();
  }
  void TearDown() override {
    effect_.reset();
    Vst3ModuleTest::TearDown();
  }

  std::unique_ptr<Vst3TestEffect> effect_;
};

inline std::string Narrow(const vst3::TChar* text, size_t units = 128) {
  std::string narrow;
  for (size_t i = 0; i < units && text[i] != 0; ++i) narrow.push_back(static_cast<char>(text[i]));
  return narrow;
}

}  // namespace vst3test

#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/hosts/vst3/Vst3TestEffect.h"
#include "tests/vst3/Vst3Classes.h"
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

// A module with one instance of the case's class, initialised and set up for
// 32-bit blocks: the cases that hold for every class the module offers.
class Vst3ClassTest : public Vst3ModuleTest, public ::testing::WithParamInterface<Vst3Class> {
 protected:
  void SetUp() override {
    Vst3ModuleTest::SetUp();
    effect_ = NewEffect();
    ASSERT_TRUE(effect_->Valid());
    effect_->Prepare();
  }
  void TearDown() override {
    effect_.reset();
    Vst3ModuleTest::TearDown();
  }

  const Vst3Class& Class() const { return GetParam(); }
  const plug::PluginDescription& Description() const { return *GetParam().description; }
  // Another instance of the class, made but neither initialised nor set up.
  std::unique_ptr<Vst3TestEffect> NewEffect() {
    return std::make_unique<Vst3TestEffect>(Factory(), Class().ClassId().bytes);
  }
  // The arrangement of each bus of a direction, as getBusArrangement reports it.
  std::vector<vst3::SpeakerArrangement> Arrangements(vst3::BusDirection dir) {
    std::vector<vst3::SpeakerArrangement> arrangements;
    for (vst3::int32 b = 0; b < effect_->component->getBusCount(vst3::kAudio, dir); ++b) {
      vst3::SpeakerArrangement arrangement = 0;
      effect_->processor->getBusArrangement(dir, b, &arrangement);
      arrangements.push_back(arrangement);
    }
    return arrangements;
  }

  std::unique_ptr<Vst3TestEffect> effect_;
};

inline std::string Narrow(const vst3::TChar* text, size_t units = 128) {
  std::string narrow;
  for (size_t i = 0; i < units && text[i] != 0; ++i) narrow.push_back(static_cast<char>(text[i]));
  return narrow;
}

}  // namespace vst3test

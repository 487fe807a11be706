#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "tests/hosts/clap/ClapChecks.h"
#include "tests/hosts/clap/ClapTestHost.h"

namespace clap_test {

constexpr clap::Id kBypassId = testhost::kBypassParamId;
constexpr int kEffectParameters = 8;
// Stable ids of the effect parameters used by name below.
constexpr clap::Id kPowerId = 0, kAttackId = 1, kThresholdId = 5, kSlopeId = 6;

// The module, loaded once per test program and kept loaded (instances' gain-table
// threads may still be finishing when the program ends).
inline testhost::ClapModule& Module() {
  static testhost::ClapModule module(testhost::ClapModuleUnderTest(), /*keep_loaded=*/true);
  return module;
}

// A fresh instance per test, activated at 48 kHz for blocks up to 4096 frames.
class ClapInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    instance_ = std::make_unique<testhost::ClapInstance>(Module());
    ASSERT_TRUE(instance_->Activate(48000.0, 1, 4096));
  }
  testhost::ClapInstance& In() { return *instance_; }
  std::unique_ptr<testhost::ClapInstance> instance_;
};

}  // namespace clap_test

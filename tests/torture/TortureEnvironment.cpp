// The counts each torture process prints at the end.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/torture/TortureSupport.h"

namespace torture {

namespace {

// TearDown runs after all tests have finished, so the totals cover the whole process.
class CountsReport : public ::testing::Environment {
 public:
  void TearDown() override {
    const Counters& c = Count();
    std::printf(
        "[ torture  ] instances %ld, blocks %ld, samples %ld, automation events %ld, "
        "state round trips %ld, preset switches %ld, rate changes %ld, editor cycles %ld\n",
        c.instances.load(), c.blocks.load(), c.samples.load(), c.automation_events.load(),
        c.state_round_trips.load(), c.preset_switches.load(), c.rate_changes.load(),
        c.editor_cycles.load());
  }
};

// The initialiser does the work: it registers the report before main starts. GoogleTest takes
// ownership of the object, so nothing here deletes it.
const auto* const registered = ::testing::AddGlobalTestEnvironment(new CountsReport);

}  // namespace

}  // namespace torture

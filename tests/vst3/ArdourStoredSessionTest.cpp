// An Ardour session saved with the build of commit e2e444e (the last before the
// module offered more than one plug-in): one mono track "Drums" with Brindle at
// Power 50, Attack 20, Attack Ratio 30, Release 40, Release Ratio 60, Threshold
// -45, Slope 5, Softness -1, bypassed; saved by Ardour 7.3's Lua session tool
// on the Dummy backend (tests/vst3/fixtures/baseline-e2e444e-session.ardour).
// This build loads it with the same values, bypassed as it was (its input
// passes to the transient output, the sustain output is silent), and splits
// again once the bypass is switched off. (Vst3StoredStateTest compares the
// sound with the earlier build's own render of the same state.)

#include <gtest/gtest.h>

#include <string>

#include "tests/vst3/ArdourHarness.h"
#include "tests/hosts/vst3/Vst3TestModule.h"

namespace vst3test {
namespace {

// The Dummy backend's steady -18 dBFS sine as the track's input, chosen before
// the session starts the engine.
const std::string kInspect = R"lua(
AudioEngine:set_backend("None (Dummy)", "", "")
report("device", AudioEngine:set_device_name("Sine Wave") == 0)

local function levels(track, tag)
  local meter = track:peak_meter()
  ARDOUR.LuaAPI.usleep(500000)
  meter:reset_max()
  ARDOUR.LuaAPI.usleep(500000)
  report(tag .. "_transient", meter:meter_level(0, ARDOUR.MeterType.MeterMaxPeak))
  report(tag .. "_sustain", meter:meter_level(1, ARDOUR.MeterType.MeterMaxPeak))
end

local function inspect()
  for route in Session:get_routes():iter() do
    local proc = route:nth_plugin(0)
    if not proc:isnil() then
      local track = route:to_track()
      track:monitoring_control():set_value(ARDOUR.MonitorChoice.MonitorInput,
          PBD.GroupControlDisposition.NoGroup)
      report("reloaded", proc:to_plugininsert():plugin(0):name())
      report("outputs", proc:to_plugininsert():output_streams():n_audio())
      for i = 0, 8 do report("value" .. i, ARDOUR.LuaAPI.get_processor_param(proc, i)) end
      levels(track, "bypassed")
      ARDOUR.LuaAPI.set_processor_param(proc, 0, 0)
      levels(track, "split")
    end
  end
end
)lua";

TEST(ArdourStoredSessionTest, ASessionSavedBeforeTheFamilyLoadsWithTheSameValuesAndSound) {
  ArdourHarness ardour;
  ASSERT_TRUE(ardour.Found()) << "Ardour's library folder not found: install Debian's ardour";
  const auto run = ardour.LoadSavedSession(
      Vst3TestModule::BuiltBundle(),
      std::string(BRINDLE_VST3_FIXTURES) + "/baseline-e2e444e-session.ardour", kInspect);
  ASSERT_TRUE(run.Finished()) << "status " << run.status << ", output:\n" << run.output;
  EXPECT_EQ(run.results.at("device"), "true");
  ASSERT_EQ(run.results.count("reloaded"), 1u) << run.output;
  EXPECT_EQ(run.results.at("reloaded"), "Brindle");
  EXPECT_EQ(run.results.at("outputs"), "2");
  // Bypass, then the eight, through Ardour's single precision.
  const double expected[] = {1.0, 50.0, 20.0, 30.0, 40.0, 60.0, -45.0, 5.0, -1.0};
  for (int i = 0; i < 9; ++i) {
    EXPECT_NEAR(run.Number("value" + std::to_string(i)), expected[i], 1e-4) << "control " << i;
  }
  // Bypassed: the sine on the transient output as it came in, nothing on the other.
  EXPECT_NEAR(run.Number("bypassed_transient"), -18.0, 1.0) << run.output;
  EXPECT_LT(run.Number("bypassed_sustain"), -120.0);
  // Split again: part of the sine reaches the sustain output. How much depends on
  // the sine's frequency, which the Dummy backend varies (-36 to -64 dB were
  // seen with either build); the module test compares the sound itself with the
  // earlier build's render.
  EXPECT_GT(run.Number("split_sustain"), -90.0);
  EXPECT_LT(run.Number("split_sustain"), -18.0 + 1.0);
  EXPECT_LT(run.Number("split_transient"), -18.0 + 1.0);
}

}  // namespace
}  // namespace vst3test

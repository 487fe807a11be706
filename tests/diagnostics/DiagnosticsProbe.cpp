// Makes one host mistake of each kind the test expects a report for, through
// the modules' binary interfaces, and one swallowed exception in the barrier
// itself. Writes nothing of its own to standard error.

#include <stdexcept>
#include <vector>

#include "framework/plug/EntryBarrier.h"
#include "tests/hosts/vst2/Vst2TestHost.h"
#include "tests/hosts/vst3/Vst3TestEffect.h"
#include "tests/hosts/vst3/Vst3TestModule.h"

int main() {
  // VST2: a parameter index out of range (reported from the audio thread's
  // path, written out by the next dispatcher call), a new rate while resumed,
  // and a record that is not ours.
  vst2test::Vst2Instance vst2(vst2test::BrindleModule().Entry());
  if (!vst2.Valid()) return 2;
  vst2.Start();
  vst2.SetParameter(99, 0.5f);
  vst2.Dispatch(vst2::op::kGetVstVersion);
  vst2.Dispatch(vst2::op::kSetSampleRate, 0, 0, nullptr, 48000.0f);
  vst2::EffectRecord stranger{};
  vst2.Record()->dispatcher(&stranger, vst2::op::kGetVstVersion, 0, 0, nullptr, 0.0f);

  // VST3: a null pointer where the interface wants one to fill, a setup while
  // active, a block while inactive.
  vst3test::Vst3TestModule module(vst3test::Vst3TestModule::BuiltBundle());
  if (!module.Loaded()) return 3;
  {
    vst3test::Vst3TestEffect vst3(module.Factory());
    if (!vst3.Valid()) return 4;
    vst3.Prepare();
    vst3.processor->getBusArrangement(vst3::kOutput, 0, nullptr);
    vst3.Setup(vst3::kSample32, 256);
    vst3.component->setActive(0);
    std::vector<float> input(64, 0.25f), out0(64), out1(64);
    vst3.Process32(input, out0, out1);
  }

  // The barrier: an exception swallowed.
  return plug::Barrier("probe", 0, []() -> int { throw std::runtime_error("thrown on purpose"); });
}

#pragma once

#include <stdexcept>
#include <vector>

#include "framework/plug/IPlugBase.h"

namespace plug::testing {

// A plug-in with eight parameters on [0, 1] (index 1 on [0.25, 1], index 7 on [-4, 0],
// all at 0.5 but index 7 at -2) and two empty preset slots, a
// mono input and a stereo output, that records what the framework asks of it.
// Output 0 is the input, output 1 the input doubled.
inline constexpr ParameterDescription kFakeParameters[] = {
    {0, "p0", "P", "u", 0.0, 1.0, 0.5, 0.1},      {1, "raised", "Raised", "u", 0.25, 1.0, 0.5, 0.1},
    {2, "p2", "P", "u", 0.0, 1.0, 0.5, 0.1},      {3, "p3", "P", "u", 0.0, 1.0, 0.5, 0.1},
    {4, "p4", "P", "u", 0.0, 1.0, 0.5, 0.1},      {5, "p5", "P", "u", 0.0, 1.0, 0.5, 0.1},
    {6, "p6", "P", "u", 0.0, 1.0, 0.5, 0.1},      {7, "last", "Last", "-", -4.0, 0.0, -2.0, 0.1}};
inline constexpr ChannelDescription kFakeIn[] = {{"In", "in"}};
inline constexpr ChannelDescription kFakeOut[] = {{"Out 1", "out_1"}, {"Out 2", "out_2"}};
inline constexpr BusDescription kFakeInputs[] = {{"Input", kFakeIn, BusRole::kMain}};
inline constexpr BusDescription kFakeOutputs[] = {{"Output", kFakeOut, BusRole::kMain}};

inline PluginDescription FakeDescription() {
  PluginDescription description{"Fake", "", "Tester", "", "", "", 0x00010000,
                                FourCharCode('f', 'a', 'k', 'e'), FourCharCode('T', 's', 't', 'r'),
                                FormatIdentity{{0, 0, 0, 0}, "", "", "", {}},
                                kFakeInputs, kFakeOutputs, kFakeParameters, {},
                                StateLayout::kParameterBlock, 0, false, false, false, false};
  description.empty_preset_slots = 2;
  return description;
}

class FakePlug : public IPlugBase {
 public:
  FakePlug() : IPlugBase(FakeDescription()) {}

  void Reset() override { ++resets; }
  void OnParameterChanged(int index) override {
    if (reject_above >= 0.0 && ParameterAt(index)->CurrentValue() > reject_above) {
      throw std::out_of_range("rejected");
    }
    notified.push_back(index);
  }
  void ProcessBlock(double** inputs, double** outputs, int frames) override {
    pieces.push_back(frames);
    for (int k = 0; k < frames; ++k) {
      const double x = inputs[0][k];
      outputs[0][k] = x;
      outputs[1][k] = 2.0 * x;
    }
  }
  void OnPresetsChanged() override { ++presets_changed; }

  int resets = 0;
  int presets_changed = 0;
  double reject_above = -1.0;
  std::vector<int> notified;
  std::vector<int> pieces;
};

// An editor that remembers the last value each parameter was moved to.
class FakeEditor : public PlugEditor {
 public:
  explicit FakeEditor(std::vector<double>* moved) : moved_(moved) {}
  int Width() const override { return 10; }
  int Height() const override { return 5; }
  void SetParameterFromPlug(int index, double normalized) override {
    if (index >= 0 && index < static_cast<int>(moved_->size())) (*moved_)[index] = normalized;
  }
  bool OpenWindow(void*) override { return false; }
  void CloseWindow() override {}
  bool IsWindowOpen() const override { return false; }
  void Idle() override {}

 private:
  std::vector<double>* moved_;
};

// A host seam that records what it is told, as text-free events.
class RecordingHost : public HostSeam {
 public:
  struct Event {
    char kind;  // 'b', 'p', 'e'
    int index;
    double value;
    bool operator==(const Event& o) const {
      return kind == o.kind && index == o.index && value == o.value;
    }
  };
  void BeginEdit(int index) override { events.push_back({'b', index, 0.0}); }
  void PerformEdit(int index, double n) override { events.push_back({'p', index, n}); }
  void EndEdit(int index) override { events.push_back({'e', index, 0.0}); }
  std::vector<Event> events;
};

}  // namespace plug::testing

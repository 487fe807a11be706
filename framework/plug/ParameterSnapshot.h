#pragma once

#include <vector>

#include "IPlugBase.h"

namespace plug {

// Every parameter's normalised value at one moment: taken before a preset or a
// program is applied, so that the adapter can tell its host afterwards which
// values changed, each the way its format says. Any thread but the audio thread
// (it allocates); reads the values without a lock.
class ParameterSnapshot {
 public:
  explicit ParameterSnapshot(IPlugBase& plug) : plug_(plug) {
    values_.reserve(static_cast<size_t>(plug.ParameterCount()));
    for (int i = 0; i < plug.ParameterCount(); ++i) values_.push_back(plug.GetParameterNormalized(i));
  }

  // Whether any parameter's value differs now.
  bool AnyChanged() const {
    bool changed = false;
    ForEachChanged([&changed](int, double) { changed = true; });
    return changed;
  }

  // `report(index, normalized)` for each parameter whose value differs now, in
  // index order, with the value it has now.
  template <typename Report>
  void ForEachChanged(Report report) const {
    for (int i = 0; i < plug_.ParameterCount(); ++i) {
      const double now = plug_.GetParameterNormalized(i);
      if (now != values_[static_cast<size_t>(i)]) report(i, now);
    }
  }

 private:
  IPlugBase& plug_;
  std::vector<double> values_;
};

}  // namespace plug

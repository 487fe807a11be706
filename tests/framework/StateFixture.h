/*
 * Moves parameter values between three forms, a list of doubles, a saved block and a plug-in's
 * live parameters, so that tests can compare them all as vectors. Block encodes, Decode reads a
 * block back, and Values collects what a plug-in holds now.
 */
#pragma once

// Values, blocks and a plug-in with the two named presets, for the tests of the
// saved state and of what adapters build on it.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "tests/framework/FakePlug.h"

namespace plug::testing {

inline StateChunk Block(std::initializer_list<double> values) {
  StateChunk chunk;
  for (double v : values) chunk.PutDouble(v);
  return chunk;
}

inline std::vector<double> Values(const IPlugBase& plug) {
  std::vector<double> values;
  for (int i = 0; i < plug.ParameterCount(); ++i) values.push_back(plug.ParameterAt(i)->CurrentValue());
  return values;
}

// Reads until a Get answers -1, so a tail shorter than 8 bytes is dropped and a negative position
// gives an empty list.
inline std::vector<double> Decode(const StateChunk& chunk, int position = 0) {
  std::vector<double> values;
  double v = 0;
  while ((position = chunk.GetDouble(&v, position)) >= 0) values.push_back(v);
  return values;
}

inline const std::vector<double> kDefaults = {0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, -2.0};
inline const std::vector<double> kOther = {0.1, 0.3, 0.2, 0.9, 0.8, 0.7, 0.6, -3.5};

class PlugState : public ::testing::Test {
 protected:
  // Fills both slots, since selecting an unused one would store the live values in it instead of
  // restoring a preset.
  PlugState() {
    plug.DefinePreset("Serial Shaper", {0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, -2.0});
    plug.DefinePreset("Parallel Shaper", {0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, -2.0});
  }
  void SetLive(const std::vector<double>& values) {
    for (size_t i = 0; i < values.size(); ++i) plug.ParameterAt(static_cast<int>(i))->Set(values[i]);
  }

  FakePlug plug;
};

}  // namespace plug::testing

#pragma once

#include <cstdint>

namespace plug {

// The sample rates the framework runs at: the graph runs at the rate truncated
// to a positive int32, so [1, INT32_MAX] (NaN lies outside). Setup entries refuse
// any other with their interface's own answer. Any thread.
constexpr double kMinSampleRate = 1.0;
constexpr double kMaxSampleRate = static_cast<double>(INT32_MAX);

constexpr bool AcceptedSampleRate(double rate) {
  return rate >= kMinSampleRate && rate <= kMaxSampleRate;
}

}  // namespace plug

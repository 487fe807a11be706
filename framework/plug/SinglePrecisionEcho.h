#pragma once

namespace plug {

// Whether `incoming`, a normalised value from a host that keeps values in single
// precision (Ardour does, and VST2's interface does), is `current` as that host
// stored it: an echo of the plug-in's own value (one it was told of, a preset's
// among them). Taking it would move the parameter by a rounding step, and a
// preset's exact values (the shapers' neutral settings, which hand the input on
// bit for bit) would be lost.
inline bool IsSinglePrecisionEcho(double current, double incoming) {
  return static_cast<float>(current) == static_cast<float>(incoming);
}

}  // namespace plug

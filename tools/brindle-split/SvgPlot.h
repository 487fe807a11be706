#pragma once

#include <string>
#include <vector>

#include "tools/brindle-split/WaveformSummary.h"

namespace split {

struct PlotTrace {
  std::string label;  // the lane's name
  std::string color;  // SVG colour
  const WaveformSummary* summary;
  std::string legend = "";  // the legend entry (traces sharing it share one); empty: the label
};

// An SVG picture of signals over time: one lane per trace, each drawn as the
// band between its minimum and maximum per pixel column, on a common amplitude
// scale, above a time axis in seconds, with a legend. Each lane's name stands
// in the gap above it, clear of the data; lanes get lower when there are many.
std::string RenderSvgPlot(const std::string& title, const std::vector<PlotTrace>& traces,
                          double sample_rate);

// The tick spacing of the time axis: 1, 2 or 5 times a power of ten, so that
// `duration` seconds get at most `max_ticks` intervals.
double TimeTickSpacing(double duration, int max_ticks);

// Escapes the XML special characters of `text`.
std::string EscapeXml(const std::string& text);

}  // namespace split

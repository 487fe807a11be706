/*
 * Builds a complete SVG document as one string. RenderSvgPlot first scans the traces for the
 * longest length and the largest peak, because every lane shares one amplitude scale and the axis
 * needs the duration. It then appends title, legend, lanes and time axis; SVG paints in document
 * order, so the grid lines end up on top of the lanes. Lane draws one trace, and titles and names
 * pass through EscapeXml on their way into the markup.
 */
#include "tools/brindle-split/SvgPlot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace split {
namespace {

constexpr int kPlotWidth = 1000;  // one column per pixel
constexpr int kLeft = 90;
constexpr int kRight = 30;
constexpr int kTop = 80;
constexpr int kLaneGap = 24;  // holds the next lane's name
constexpr int kAxisHeight = 56;

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

// Three significant digits rather than fixed decimals, so quiet signals still get a useful label:
// 0.01234 becomes 0.0123.
std::string Amplitude(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3g", value);
  return text;
}

std::string TickLabel(double seconds, double spacing) {
  // Just enough decimals to tell neighbouring ticks apart: a spacing of 0.5 gives ceil(0.301) = 1,
  // and 0.02 gives ceil(1.699) = 2. The 1e-9 keeps a logarithm that lands a hair above a whole
  // number from adding a needless digit.
  const int decimals = spacing >= 1.0 ? 0 : static_cast<int>(std::ceil(-std::log10(spacing) - 1e-9));
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, seconds);
  return text;
}

int LaneHeightFor(int lanes) { return lanes <= 3 ? 150 : lanes <= 6 ? 110 : 80; }

// Draws one lane whose box starts at `top`. `peak` must be above zero because samples are divided
// by it; RenderSvgPlot sees to that.
std::string Lane(const PlotTrace& trace, int top, int lane_height, double peak,
                 int64_t total_frames) {
  const double center = top + lane_height / 2.0;
  // Leaves 4 pixels free at either edge: in a lane of 150 the centre is 75 below the top and a
  // full-scale sample reaches 71 from it.
  const double half = lane_height / 2.0 - 4.0;
  // SVG y grows downwards, so positive samples are subtracted from the centre.
  const auto y = [&](double v) { return center - std::clamp(v / peak, -1.0, 1.0) * half; };

  std::string svg;
  svg += "<g>\n";
  svg += "<rect x=\"" + std::to_string(kLeft) + "\" y=\"" + std::to_string(top) + "\" width=\"" +
         std::to_string(kPlotWidth) + "\" height=\"" + std::to_string(lane_height) +
         "\" fill=\"#f6f6f6\" stroke=\"#cccccc\"/>\n";
  svg += "<line x1=\"" + std::to_string(kLeft) + "\" y1=\"" + Number(center) + "\" x2=\"" +
         std::to_string(kLeft + kPlotWidth) + "\" y2=\"" + Number(center) +
         "\" stroke=\"#bbbbbb\" stroke-width=\"0.5\"/>\n";
  // The common amplitude scale, at the top and bottom of the lane.
  svg += "<text x=\"" + std::to_string(kLeft - 8) + "\" y=\"" + Number(top + 12) +
         "\" text-anchor=\"end\" font-size=\"10\" fill=\"#666666\">+" + Amplitude(peak) +
         "</text>\n";
  svg += "<text x=\"" + std::to_string(kLeft - 8) + "\" y=\"" + Number(top + lane_height - 4) +
         "\" text-anchor=\"end\" font-size=\"10\" fill=\"#666666\">-" + Amplitude(peak) +
         "</text>\n";

  const std::vector<MinMax> columns = trace.summary->Columns(kPlotWidth);
  if (!columns.empty() && total_frames > 0) {
    // A signal with fewer frames than pixels yields fewer columns, which are widened to fill the
    // lane: 250 columns are 4 pixels each, and the first is drawn at its middle, x = 92.
    const double column_width = static_cast<double>(kPlotWidth) / columns.size();
    const auto x = [&](size_t c) { return kLeft + (c + 0.5) * column_width; };
    // The band: along the maxima to the right, back along the minima.
    std::string outline;
    for (size_t c = 0; c < columns.size(); ++c) {
      const double high = columns[c].empty ? 0.0 : columns[c].maximum;
      outline += (c == 0 ? "M" : " L") + Number(x(c)) + "," + Number(y(high));
    }
    // The test comes before the decrement, so the unsigned index runs from the last column down to
    // 0 without wrapping below it.
    for (size_t c = columns.size(); c-- > 0;) {
      const double low = columns[c].empty ? 0.0 : columns[c].minimum;
      outline += " L" + Number(x(c)) + "," + Number(y(low));
    }
    // The stroke matters as well as the fill: where minimum and maximum coincide the band has no
    // area, and only the stroke keeps it visible.
    svg += "<path d=\"" + outline + " Z\" fill=\"" + trace.color + "\" stroke=\"" +
           trace.color + "\" stroke-width=\"0.8\" stroke-linejoin=\"round\"/>\n";
  }
  // The lane's name above its left edge, in the gap: clear of the band however
  // loud the signal, and names of any length fit.
  svg += "<text x=\"" + std::to_string(kLeft) + "\" y=\"" + Number(top - 7) +
         "\" text-anchor=\"start\" font-size=\"13\">" + EscapeXml(trace.label) + "</text>\n";
  svg += "</g>\n";
  return svg;
}

}  // namespace

// Works byte by byte. Bytes from 0x80 up pass through unchanged, which keeps UTF-8 sequences
// whole; the cast to unsigned char is needed for that, since a signed char would make them
// negative and drop them.
std::string EscapeXml(const std::string& text) {
  std::string escaped;
  for (char c : text) {
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '"': escaped += "&quot;"; break;
      case '\'': escaped += "&apos;"; break;
      default:
        // Control characters are not allowed in XML 1.0.
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n') escaped += c;
        break;
    }
  }
  return escaped;
}

double TimeTickSpacing(double duration, int max_ticks) {
  // Written as a negation so that a NaN duration is caught too.
  if (!(duration > 0.0) || max_ticks < 1) return 1.0;
  const double raw = duration / max_ticks;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  // Takes the first round step that is not below the raw one. For 7 seconds and 12 ticks the raw
  // step is about 0.583 and the power 0.1; 0.1, 0.2 and 0.5 are too small, so the factor 10 gives
  // 1.0.
  for (double factor : {1.0, 2.0, 5.0, 10.0}) {
    if (factor * power >= raw) return factor * power;
  }
  // Reached only if rounding in the logarithm or the power leaves even the factor 10 just short of
  // the raw step.
  return 10.0 * power;
}

std::string RenderSvgPlot(const std::string& title, const std::vector<PlotTrace>& traces,
                          double sample_rate) {
  const int lanes = static_cast<int>(traces.size());
  const int lane_height = LaneHeightFor(lanes);
  const int width = kLeft + kPlotWidth + kRight;
  // Gaps lie between lanes only: two lanes of 150 put the axis at 80 + 300 + 24 = 404. The max
  // keeps an empty trace list from subtracting a gap.
  const int axis_top = kTop + lanes * lane_height + std::max(0, lanes - 1) * kLaneGap;
  const int height = axis_top + kAxisHeight;

  int64_t frames = 0;
  double peak = 0.0;
  // Each trace's summary is dereferenced without a test, so it must not be null.
  for (const PlotTrace& trace : traces) {
    frames = std::max(frames, trace.summary->Frames());
    peak = std::max(peak, trace.summary->Peak());
  }
  // Silent traces would otherwise make Lane divide zero by zero.
  if (!(peak > 0.0)) peak = 1.0;
  const double duration = sample_rate > 0.0 ? frames / sample_rate : 0.0;

  std::string svg;
  svg += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) +
         "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(width) +
         " " + std::to_string(height) + "\" font-family=\"DejaVu Sans, Verdana, sans-serif\">\n";
  svg += "<title>" + EscapeXml(title) + "</title>\n";
  svg += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  svg += "<text x=\"" + std::to_string(kLeft) + "\" y=\"26\" font-size=\"16\">" +
         EscapeXml(title) + "</text>\n";

  // Legend, right-aligned above the lanes.
  int legend_x = kLeft + kPlotWidth;
  std::string legend;
  // These point into `traces`, which stays unchanged while they are in use. The first trace with a
  // given name supplies the colour of the shared entry.
  std::vector<const PlotTrace*> entries;
  const auto entry_name = [](const PlotTrace& trace) {
    return trace.legend.empty() ? trace.label : trace.legend;
  };
  for (const PlotTrace& trace : traces) {
    const bool seen = std::any_of(entries.begin(), entries.end(), [&](const PlotTrace* entry) {
      return entry_name(*entry) == entry_name(trace);
    });
    if (!seen) entries.push_back(&trace);
  }
  // Placed from the right edge leftwards, so going backwards makes the legend read in trace order.
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    const std::string name = entry_name(**it);
    // The width is an estimate of 7 pixels per byte, not a measurement. A last entry of five
    // letters takes 43 + 18 = 61 pixels, which puts its colour box at 1090 - 61 = 1029.
    const int text_width = static_cast<int>(name.size()) * 7 + 8;
    legend_x -= text_width + 18;
    legend += "<rect x=\"" + std::to_string(legend_x) + "\" y=\"38\" width=\"12\" height=\"12\" fill=\"" +
              (*it)->color + "\"/>\n";
    legend += "<text x=\"" + std::to_string(legend_x + 16) + "\" y=\"49\" font-size=\"12\">" +
              EscapeXml(name) + "</text>\n";
  }
  svg += "<g id=\"legend\">\n" + legend + "</g>\n";

  for (int i = 0; i < lanes; ++i) {
    // A lane's top advances by height plus gap: three lanes start at 80, 254 and 428.
    svg += Lane(traces[static_cast<size_t>(i)], kTop + i * (lane_height + kLaneGap), lane_height,
                peak, frames);
  }

  // Time axis in seconds, with grid lines through the lanes.
  svg += "<g id=\"time-axis\" font-size=\"11\">\n";
  svg += "<line x1=\"" + std::to_string(kLeft) + "\" y1=\"" + std::to_string(axis_top + 6) +
         "\" x2=\"" + std::to_string(kLeft + kPlotWidth) + "\" y2=\"" +
         std::to_string(axis_top + 6) + "\" stroke=\"black\"/>\n";
  const double spacing = TimeTickSpacing(duration, 12);
  // The 1e-9 saves the last tick when the quotient falls just below a whole number. Six seconds at
  // a spacing of 0.5 give 12 intervals and so 13 ticks; a duration of 0 still gets the tick at 0.
  const int tick_count = duration > 0.0 ? static_cast<int>(std::floor(duration / spacing + 1e-9)) : 0;
  for (int t = 0; t <= tick_count; ++t) {
    // Multiplied afresh rather than summed, so rounding errors do not pile up along the axis.
    const double seconds = t * spacing;
    const double x = kLeft + (duration > 0.0 ? seconds / duration * kPlotWidth : 0.0);
    svg += "<line x1=\"" + Number(x) + "\" y1=\"" + std::to_string(kTop) + "\" x2=\"" + Number(x) +
           "\" y2=\"" + std::to_string(axis_top) + "\" stroke=\"#dddddd\" stroke-width=\"0.5\"/>\n";
    svg += "<line x1=\"" + Number(x) + "\" y1=\"" + std::to_string(axis_top + 6) + "\" x2=\"" +
           Number(x) + "\" y2=\"" + std::to_string(axis_top + 11) + "\" stroke=\"black\"/>\n";
    svg += "<text x=\"" + Number(x) + "\" y=\"" + std::to_string(axis_top + 24) +
           "\" text-anchor=\"middle\">" + TickLabel(seconds, spacing) + "</text>\n";
  }
  svg += "<text x=\"" + std::to_string(kLeft + kPlotWidth / 2) + "\" y=\"" +
         std::to_string(axis_top + 44) + "\" text-anchor=\"middle\" font-size=\"12\">time (s)</text>\n";
  svg += "</g>\n";
  svg += "</svg>\n";
  return svg;
}

}  // namespace split

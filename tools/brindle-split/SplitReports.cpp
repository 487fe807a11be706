/*
 * Turns the outcome of one split into text, either indented lines for a person or a single JSON
 * object for scripts. Both forms draw on the same SplitOutcome and build a string without printing
 * it. The small helpers settle how awkward values look: silence in decibels, numbers JSON cannot
 * express, and characters that need escaping. The JSON form handles failed outcomes itself,
 * whereas the readable form does not look at the ok flag and expects a finished split.
 */
#include "tools/brindle-split/SplitReports.h"

#include <cmath>
#include <cstdio>

#include "tools/brindle-split/SplitError.h"

namespace split {
namespace {

// Takes a linear level where 1.0 is 0 dBFS; 0.5 gives "-6.02 dBFS". The negated test catches NaN
// as well as zero and negative values, so the logarithm sees positive input only.
std::string Decibels(double value) {
  if (!(value > 0.0)) return "-inf dBFS";
  char text[32];
  std::snprintf(text, sizeof text, "%.2f dBFS", 20.0 * std::log10(value));
  return text;
}

// JSON has no way to write infinity or NaN, so they become null.
std::string JsonNumber(double value) {
  if (!std::isfinite(value)) return "null";
  char text[40];
  std::snprintf(text, sizeof text, "%.9g", value);
  return text;
}

std::string JsonList(const std::vector<std::string>& items) {
  std::string list = "[";
  // The list starts out as "[", so a length above 1 means an item is already there and a comma is
  // due.
  for (const std::string& item : items) list += (list.size() > 1 ? "," : "") + JsonString(item);
  return list + "]";
}

bool Contains(const std::vector<std::string>& items, const std::string& item) {
  for (const std::string& each : items) {
    if (each == item) return true;
  }
  return false;
}

}  // namespace

std::string JsonString(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    switch (c) {
      case '"': quoted += "\\\""; break;
      case '\\': quoted += "\\\\"; break;
      case '\n': quoted += "\\n"; break;
      case '\t': quoted += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
          quoted += escaped;
        } else {
          quoted += c;
        }
    }
  }
  return quoted + "\"";
}

std::string HumanSummary(const SplitOutcome& outcome, bool verbose) {
  char head[512];
  std::snprintf(head, sizeof head, "split %s (%s; %d channel%s at %d Hz; %.2f s)\n",
                Quoted(outcome.input).c_str(), DescribeFormat(outcome.input_format).c_str(),
                outcome.channels, outcome.channels == 1 ? "" : "s", outcome.sample_rate,
                static_cast<double>(outcome.frames) / outcome.sample_rate);
  std::string text = head;
  // Marks a path as replaced by exact string comparison, so the replaced list must spell it just
  // as the outcome's paths do.
  const auto line = [&](const char* label, const std::string& path) {
    text += std::string("  ") + label + path +
            (Contains(outcome.replaced, path) ? " (replaced)" : "") + "\n";
  };
  line("transient: ", outcome.paths.transient);
  line("sustain:   ", outcome.paths.sustain);
  if (!outcome.plot_file.empty()) line("plot:      ", outcome.plot_file);
  if (verbose) {
    const StemStatistics& s = outcome.statistics;
    text += "  stems:     " + DescribeFormat(outcome.stem_format) + "\n";
    text += "  transient peak " + Decibels(s.transient_peak) + ", RMS " +
            Decibels(s.TransientRms()) + "; sustain peak " + Decibels(s.sustain_peak) + ", RMS " +
            Decibels(s.SustainRms()) + "\n";
    // Formatted in any case, but used only when the error is not exactly zero.
    char error[64];
    std::snprintf(error, sizeof error, "%.3g", s.largest_sum_error);
    text += std::string("  largest sum error: ") +
            (s.largest_sum_error == 0.0 ? "0 (the stems add up exactly)" : error) + "\n";
  }
  return text;
}

std::string JsonSummary(const SplitOutcome& outcome) {
  std::string json = "{\"input\":" + JsonString(outcome.input);
  json += ",\"ok\":" + std::string(outcome.ok ? "true" : "false");
  // A failed split has no meaningful formats or statistics, so the object closes after the error;
  // scripts should test "ok" before reading further keys.
  if (!outcome.ok) return json + ",\"error\":" + JsonString(outcome.error) + "}";
  const StemStatistics& s = outcome.statistics;
  json += ",\"format\":" + JsonString(DescribeFormat(outcome.input_format));
  json += ",\"stem_format\":" + JsonString(DescribeFormat(outcome.stem_format));
  json += ",\"channels\":" + std::to_string(outcome.channels);
  json += ",\"sample_rate\":" + std::to_string(outcome.sample_rate);
  json += ",\"frames\":" + std::to_string(outcome.frames);
  // The rate is raised to at least 1 to avoid dividing by zero; 132300 frames at 44100 Hz give 3.
  json += ",\"seconds\":" +
          JsonNumber(static_cast<double>(outcome.frames) / std::max(1, outcome.sample_rate));
  json += ",\"transient\":{\"path\":" + JsonString(outcome.paths.transient) +
          ",\"peak\":" + JsonNumber(s.transient_peak) + ",\"rms\":" + JsonNumber(s.TransientRms()) +
          "}";
  json += ",\"sustain\":{\"path\":" + JsonString(outcome.paths.sustain) +
          ",\"peak\":" + JsonNumber(s.sustain_peak) + ",\"rms\":" + JsonNumber(s.SustainRms()) + "}";
  // The key is present even without a plot, with null as its value, so a successful object has the
  // same keys each time.
  json += ",\"plot\":" + (outcome.plot_file.empty() ? "null" : JsonString(outcome.plot_file));
  json += ",\"largest_sum_error\":" + JsonNumber(s.largest_sum_error);
  json += ",\"replaced\":" + JsonList(outcome.replaced);
  json += ",\"notes\":" + JsonList(outcome.notes);
  json += ",\"warnings\":" + JsonList(outcome.warnings);
  return json + "}";
}

}  // namespace split

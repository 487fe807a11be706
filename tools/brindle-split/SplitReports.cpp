/*
 * Turns the outcome of splitting or shaping one audio input into text, as indented lines for
 * people or as a single JSON object for scripts. Both forms read the same SplitOutcome and branch
 * on its shaped flag: slot 0 of the statistics belongs to the shaped file or the transient stem,
 * slot 1 to the sustain stem. Skipped inputs need no outcome, only the input's name and the paths
 * that were already there. The functions only build strings, so printing them is left to the
 * caller.
 */
#include "tools/brindle-split/SplitReports.h"

#include <cmath>
#include <cstdio>

#include "tools/brindle-split/ChannelGroups.h"
#include "tools/brindle-split/JsonText.h"
#include "tools/brindle-split/SplitError.h"

namespace split {
namespace {

std::string Decibels(double value) {
  // The negated test also catches NaN, which a plain value <= 0.0 would let through to the
  // logarithm. A value of 0.5 gives "-6.02 dBFS".
  if (!(value > 0.0)) return "-inf dBFS";
  char text[32];
  std::snprintf(text, sizeof text, "%.2f dBFS", 20.0 * std::log10(value));
  return text;
}

std::string JsonList(const std::vector<std::string>& items) {
  std::string list = "[";
  // The opening bracket alone makes the size 1, so a larger size means an item is already there
  // and a comma is due. No items give "[]".
  for (const std::string& item : items) list += (list.size() > 1 ? "," : "") + JsonString(item);
  return list + "]";
}

bool Contains(const std::vector<std::string>& items, const std::string& item) {
  // Compares the text exactly, so a path counts as replaced only when the outcome spells it the
  // same way in both places.
  for (const std::string& each : items) {
    if (each == item) return true;
  }
  return false;
}

// "channels 1+2, 3+4, channel 5 alone (Link 100.0 %)": channels counted from 1.
std::string LinkedChannels(const SplitOutcome& outcome) {
  std::string pairs, alone;
  for (const ChannelGroup& group : GroupChannels(outcome.channels, true)) {
    // Each group goes to one of two lists, so pairs come before single channels in the text
    // whatever the order of the groups. The group's first channel counts from 0: first 2 with
    // count 2 is printed as "3+4".
    std::string& list = group.count == 2 ? pairs : alone;
    list += (list.empty() ? "" : ", ") + std::to_string(group.first + 1);
    if (group.count == 2) list += "+" + std::to_string(group.first + 2);
  }
  char amount[32];
  std::snprintf(amount, sizeof amount, "%.1f", outcome.link_amount);
  // Without a pair nothing was linked, so the link amount is left out here.
  if (pairs.empty()) return "no pair, channel " + alone + " alone";
  return "channels " + pairs + (alone.empty() ? "" : ", channel " + alone + " alone") + " (Link " +
         amount + " %)";
}

// {"amount":100,"pairs":[[0,1]],"alone":[2]}: channels counted from 0.
std::string JsonLink(const SplitOutcome& outcome) {
  std::string pairs, alone;
  for (const ChannelGroup& group : GroupChannels(outcome.channels, true)) {
    // Channels keep their count from 0, unlike in LinkedChannels: a pair with first 2 becomes
    // [2,3], and a single channel 4 goes into "alone" as a bare number.
    if (group.count == 2) {
      pairs += (pairs.empty() ? "[" : ",[") + std::to_string(group.first) + "," +
               std::to_string(group.first + 1) + "]";
    } else {
      alone += (alone.empty() ? "" : ",") + std::to_string(group.first);
    }
  }
  return "{\"amount\":" + JsonNumber(outcome.link_amount) + ",\"pairs\":[" + pairs +
         "],\"alone\":[" + alone + "]}";
}

}  // namespace

// Does not look at outcome.ok, so it is for inputs that succeeded; JsonSummary is the one that
// also reports errors.
std::string HumanSummary(const SplitOutcome& outcome, bool verbose) {
  char head[512];
  std::snprintf(head, sizeof head, "%s %s (%s; %d channel%s at %d Hz; %.2f s)\n",
                outcome.shaped ? "shaped" : "split", Quoted(outcome.input).c_str(),
                DescribeFormat(outcome.input_format).c_str(), outcome.channels,
                outcome.channels == 1 ? "" : "s", outcome.sample_rate,
                static_cast<double>(outcome.frames) / outcome.sample_rate);
  std::string text = head;
  // Appends to text through the captured reference, so the order of the calls below is the order
  // of the printed lines.
  const auto line = [&](const char* label, const std::string& path) {
    text += std::string("  ") + label + path +
            (Contains(outcome.replaced, path) ? " (replaced)" : "") + "\n";
  };
  if (outcome.shaped) {
    line("shaped:    ", outcome.paths.shaped);
  } else {
    line("transient: ", outcome.paths.transient);
    line("sustain:   ", outcome.paths.sustain);
  }
  if (!outcome.plot_file.empty()) line("plot:      ", outcome.plot_file);
  if (outcome.linked) text += "  linked:    " + LinkedChannels(outcome) + "\n";
  if (verbose) {
    const StemStatistics& s = outcome.statistics;
    // Three significant digits are enough for people, and the text is used only when the error is
    // not exactly 0.0. Testing the number itself keeps a tiny error such as 1e-9 from being
    // announced as an exact sum.
    char error[64];
    std::snprintf(error, sizeof error, "%.3g", s.largest_sum_error);
    if (outcome.shaped) {
      text += "  format:    " + DescribeFormat(outcome.stem_format) + "\n";
      text += "  shaped peak " + Decibels(s.peak[0]) + ", RMS " + Decibels(s.Rms(0)) + "\n";
      text += std::string("  largest change from the input: ") +
              (s.largest_sum_error == 0.0 ? "0 (the shaped file is the input)" : error) + "\n";
    } else {
      text += "  stems:     " + DescribeFormat(outcome.stem_format) + "\n";
      text += "  transient peak " + Decibels(s.peak[0]) + ", RMS " + Decibels(s.Rms(0)) +
              "; sustain peak " + Decibels(s.peak[1]) + ", RMS " + Decibels(s.Rms(1)) + "\n";
      text += std::string("  largest sum error") + (outcome.lossy ? " (decoded)" : "") + ": " +
              (s.largest_sum_error == 0.0 ? "0 (the stems add up exactly)" : error) + "\n";
    }
    // Shown only with verbose and only when samples were clipped, whereas the JSON object states
    // the count even when it is 0.
    if (outcome.clipped > 0) {
      text += "  clipped:   " + std::to_string(outcome.clipped) + " sample" +
              (outcome.clipped == 1 ? "" : "s") + " held at full scale\n";
    }
  }
  return text;
}

std::string HumanSkipped(const std::string& input, const std::vector<std::string>& existing) {
  std::string text = "skipped " + Quoted(input) + ": ";
  // The separator depends on the index, and the verb after the loop on the count: one path
  // "exists", two "exist".
  for (size_t i = 0; i < existing.size(); ++i) text += (i == 0 ? "" : ", ") + Quoted(existing[i]);
  return text + (existing.size() == 1 ? " exists" : " exist") + "\n";
}

std::string JsonSkipped(const std::string& input, const std::vector<std::string>& existing) {
  return "{\"input\":" + JsonString(input) + ",\"ok\":true,\"skipped\":true,\"existing\":" +
         JsonList(existing) + "}";
}

std::string JsonSummary(const SplitOutcome& outcome) {
  std::string json = "{\"input\":" + JsonString(outcome.input);
  json += ",\"ok\":" + std::string(outcome.ok ? "true" : "false");
  // A failed input ends here with its error, so the formats, counts and statistics below are not
  // read for it.
  if (!outcome.ok) return json + ",\"error\":" + JsonString(outcome.error) + "}";
  const StemStatistics& s = outcome.statistics;
  // The part picks the statistics slot and must match the path: 0 for the shaped or transient
  // file, 1 for the sustain file.
  const auto file = [&](const std::string& path, int part) {
    return "{\"path\":" + JsonString(path) + ",\"peak\":" + JsonNumber(s.peak[static_cast<size_t>(part)]) +
           ",\"rms\":" + JsonNumber(s.Rms(part)) + "}";
  };
  json += ",\"format\":" + JsonString(DescribeFormat(outcome.input_format));
  json += std::string(outcome.shaped ? ",\"shaped_format\":" : ",\"stem_format\":") +
          JsonString(DescribeFormat(outcome.stem_format));
  json += ",\"channels\":" + std::to_string(outcome.channels);
  json += ",\"sample_rate\":" + std::to_string(outcome.sample_rate);
  json += ",\"frames\":" + std::to_string(outcome.frames);
  // The floor of 1 keeps a sample rate of 0 from dividing by zero. 132300 frames at 44100 Hz give
  // 3 seconds.
  json += ",\"seconds\":" +
          JsonNumber(static_cast<double>(outcome.frames) / std::max(1, outcome.sample_rate));
  if (outcome.shaped) {
    json += ",\"shaped\":" + file(outcome.paths.shaped, 0);
  } else {
    json += ",\"transient\":" + file(outcome.paths.transient, 0);
    json += ",\"sustain\":" + file(outcome.paths.sustain, 1);
  }
  // Without --link the object stays as it always was.
  if (outcome.linked) json += ",\"link\":" + JsonLink(outcome);
  // Without a plot the value is a bare JSON null, not a quoted string, so the key is there either
  // way.
  json += ",\"plot\":" + (outcome.plot_file.empty() ? "null" : JsonString(outcome.plot_file));
  json += std::string(outcome.shaped ? ",\"largest_change\":" : ",\"largest_sum_error\":") +
          JsonNumber(s.largest_sum_error);
  // Samples held at full scale (with --allow-clipping), and whether the
  // statistics are of decoded lossy files and the rounding dithered.
  json += ",\"clipped_samples\":" + std::to_string(outcome.clipped);
  json += std::string(",\"lossy\":") + (outcome.lossy ? "true" : "false");
  json += std::string(",\"dithered\":") + (outcome.dithered ? "true" : "false");
  json += ",\"replaced\":" + JsonList(outcome.replaced);
  json += ",\"notes\":" + JsonList(outcome.notes);
  json += ",\"warnings\":" + JsonList(outcome.warnings);
  return json + "}";
}

}  // namespace split

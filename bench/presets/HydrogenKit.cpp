/*
 * Turns a drum kit folder into instruments with their recorded hits in memory, and picks the hit
 * for a velocity. Load reads the whole drumkit.xml into one string; Blocks returns offsets into
 * that string and Element searches between such offsets, so all of them must work on the same
 * text. ReadSample then fills each layer from its sound file. The first sample read sets the kit's
 * rate and channel count, and every later one must match them.
 */
#include "bench/presets/HydrogenKit.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

// drumkit.xml is regular enough for plain searches: the text of the first
// <tag>...</tag> within [from, to), or nothing.
std::optional<std::string> Element(const std::string& xml, const std::string& tag, size_t from, size_t to) {
  const std::string open = "<" + tag + ">", close = "</" + tag + ">";
  const size_t begin = xml.find(open, from);
  if (begin == std::string::npos || begin >= to) return std::nullopt;
  const size_t end = xml.find(close, begin);
  if (end == std::string::npos || end > to) return std::nullopt;
  std::string text = xml.substr(begin + open.size(), end - begin - open.size());
  for (const auto& [entity, character] : {std::pair<std::string, std::string>{"&amp;", "&"}, {"&quot;", "\""},
                                          {"&apos;", "'"}, {"&lt;", "<"}, {"&gt;", ">"}}) {
    for (size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1)) {
      text.replace(at, entity.size(), character);
    }
  }
  return text;
}

// Only missing text gives `otherwise`; text that is there must start with a number, because
// std::stod throws on anything else.
double Number(const std::optional<std::string>& text, double otherwise) {
  return text ? std::stod(*text) : otherwise;
}

// The spans [begin, end) of every <tag> ... </tag> within [from, to).
std::vector<std::pair<size_t, size_t>> Blocks(const std::string& xml, const std::string& tag, size_t from,
                                              size_t to) {
  std::vector<std::pair<size_t, size_t>> blocks;
  const std::string open = "<" + tag + ">", close = "</" + tag + ">";
  for (size_t begin = xml.find(open, from); begin != std::string::npos && begin < to;
       begin = xml.find(open, begin + 1)) {
    const size_t end = xml.find(close, begin);
    if (end == std::string::npos || end > to) break;
    blocks.emplace_back(begin, end + close.size());
  }
  return blocks;
}

// The recorded hit, channel by channel; its rate and channel count must be `rate`
// and `channels` unless those are still 0.
bool ReadSample(const std::string& path, KitLayer& layer, double& rate, int& channels, std::string* error) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) {
    *error = "cannot read " + path;
    return false;
  }
  std::vector<double> interleaved(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels));
  const sf_count_t frames = sf_readf_double(file, interleaved.data(), info.frames);
  sf_close(file);
  if ((rate != 0.0 && info.samplerate != rate) || (channels != 0 && info.channels != channels)) {
    *error = path + " differs from the kit's other samples in rate or channels";
    return false;
  }
  rate = info.samplerate;
  channels = info.channels;
  // Sized by the frames actually read, which may be fewer than the file's header announced.
  layer.channels.assign(static_cast<size_t>(channels), std::vector<double>(static_cast<size_t>(frames)));
  double peak = 0.0;
  for (sf_count_t k = 0; k < frames; ++k) {
    for (int c = 0; c < channels; ++c) {
      const double v = interleaved[static_cast<size_t>(k * channels + c)];
      layer.channels[static_cast<size_t>(c)][static_cast<size_t>(k)] = v;
      peak = std::max(peak, std::fabs(v));
    }
  }
  layer.onset = 0;
  // 20 dB is a factor of ten in amplitude: with a peak of 0.8, the onset is the first frame where
  // a channel reaches 0.08. A silent sample has peak 0, so frame 0 already passes and the onset
  // stays 0.
  while (layer.onset < frames) {
    bool loud = false;
    for (const auto& channel : layer.channels) loud |= std::fabs(channel[static_cast<size_t>(layer.onset)]) >= 0.1 * peak;
    if (loud) break;
    ++layer.onset;
  }
  return true;
}

}  // namespace

// A range includes its lower end but not its upper, so with ranges 0 to 0.5 and 0.5 to 1 a
// velocity of 0.5 plays the second. There must be at least one layer, which Load ensures; the
// reference points into `layers`.
const KitLayer& KitInstrument::LayerFor(double velocity) const {
  for (const KitLayer& layer : layers) {
    if (velocity >= layer.min_velocity && velocity < layer.max_velocity) return layer;
  }
  // 1 itself, or a gap between ranges: the loudest layer below it.
  const KitLayer* best = &layers.front();
  // With those two ranges velocity 1 fits neither; the second layer replaces the first, as its
  // lower end 0.5 is at most 1 and at least 0.
  for (const KitLayer& layer : layers) {
    if (layer.min_velocity <= velocity && layer.min_velocity >= best->min_velocity) best = &layer;
  }
  return *best;
}

std::optional<HydrogenKit> HydrogenKit::Load(const std::string& folder, const std::vector<std::string>& instruments,
                                             std::string* error) {
  std::ifstream file(folder + "/drumkit.xml");
  if (!file) {
    *error = folder + "/drumkit.xml is not there";
    return std::nullopt;
  }
  std::stringstream buffer;
  buffer << file.rdbuf();
  const std::string xml = buffer.str();

  HydrogenKit kit;
  kit.name_ = Element(xml, "name", 0, xml.size()).value_or(folder);
  for (const std::string& wanted : instruments) {
    bool found = false;
    for (const auto& [begin, end] : Blocks(xml, "instrument", 0, xml.size())) {
      const std::string name = Element(xml, "name", begin, end).value_or("");
      if (name.compare(0, wanted.size(), wanted) != 0) continue;
      KitInstrument instrument;
      instrument.name = name;
      // Layers have a gain element of their own, so the search stops at the first layer; otherwise
      // an instrument without a gain would take its layer's. With no layer found, std::min leaves
      // `end`.
      const size_t own = std::min(end, xml.find("<layer>", begin));  // the instrument's own settings
      instrument.gain = Number(Element(xml, "volume", begin, own), 1.0) * Number(Element(xml, "gain", begin, own), 1.0);
      for (const auto& [layer_begin, layer_end] : Blocks(xml, "layer", begin, end)) {
        KitLayer layer;
        layer.min_velocity = Number(Element(xml, "min", layer_begin, layer_end), 0.0);
        layer.max_velocity = Number(Element(xml, "max", layer_begin, layer_end), 1.0);
        layer.gain = Number(Element(xml, "gain", layer_begin, layer_end), 1.0);
        const std::string sample = Element(xml, "filename", layer_begin, layer_end).value_or("");
        // One unreadable or mismatched sample fails the whole kit, not just its layer.
        if (!ReadSample(folder + "/" + sample, layer, kit.rate_, kit.channels_, error)) return std::nullopt;
        instrument.layers.push_back(std::move(layer));
      }
      // Leaves `found` false, so an instrument without layers is reported like a missing one.
      if (instrument.layers.empty()) break;
      kit.instruments_.push_back(std::move(instrument));
      found = true;
      break;
    }
    if (!found) {
      *error = folder + " has no instrument \"" + wanted + "\" with samples";
      return std::nullopt;
    }
  }
  return kit;
}

// Searches in the order Load was given the names; the first match wins, and the reference lives as
// long as the kit.
const KitInstrument& HydrogenKit::Instrument(const std::string& prefix) const {
  for (const KitInstrument& instrument : instruments_) {
    if (instrument.name.compare(0, prefix.size(), prefix) == 0) return instrument;
  }
  throw std::out_of_range("no instrument " + prefix + " loaded from " + name_);
}

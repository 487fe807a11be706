#pragma once

#include <optional>
#include <string>
#include <vector>

// A recorded drum kit as Hydrogen installs it: a folder with drumkit.xml and the
// samples it names. Each instrument has velocity layers (a velocity range, a gain
// and one recorded hit); a hit of velocity v plays the layer whose range holds v,
// scaled by v and by the layer's and the instrument's gains.
struct KitLayer {
  double min_velocity = 0.0;
  double max_velocity = 1.0;
  double gain = 1.0;
  std::vector<std::vector<double>> channels;  // the recorded hit
  long onset = 0;  // first frame within 20 dB of the hit's peak
};

struct KitInstrument {
  std::string name;
  double gain = 1.0;  // the instrument's volume times its gain
  std::vector<KitLayer> layers;

  // The layer a velocity in [0, 1] plays.
  const KitLayer& LayerFor(double velocity) const;
};

class HydrogenKit {
 public:
  // Reads folder/drumkit.xml and the samples of the instruments whose names start
  // with one of `instruments`; nothing and a reason in `error` when the kit is not
  // there, an instrument is missing or the samples disagree on rate or channels.
  static std::optional<HydrogenKit> Load(const std::string& folder, const std::vector<std::string>& instruments,
                                         std::string* error);

  // The instrument whose name starts with `prefix` (one Load asked for).
  const KitInstrument& Instrument(const std::string& prefix) const;
  double Rate() const { return rate_; }
  int ChannelCount() const { return channels_; }
  const std::string& Name() const { return name_; }

 private:
  std::string name_;
  double rate_ = 0.0;
  int channels_ = 0;
  std::vector<KitInstrument> instruments_;
};

#pragma once

#include <string>
#include <vector>

// Drum loops played from recorded kits (HydrogenKit.h), the same on every run: a
// pattern of hits at a tempo, each hit's velocity choosing its layer, hi-hats that
// choke each other, a little timing and velocity spread, and for the dry kits a
// small room. Nothing is stored: the loops are made from the installed kits.
struct DrumLoop {
  std::string name;
  std::string about;  // kit, tempo, level: one line for the table
  double rate = 0.0;
  std::vector<std::vector<double>> channels;
  std::vector<long> onsets;  // frames where hits start (hits within 10 ms count once)
};

// The kits' folder (Hydrogen's, or $BRINDLE_DRUMKITS) and the loops made from what
// is installed there. `missing` gets one line per loop that could not be made.
std::string DrumKitFolder();
std::vector<DrumLoop> MakeDrumLoops(const std::string& kit_folder, std::vector<std::string>* missing);

#pragma once

#include "framework/plug/PluginDescription.h"
#include "tools/brindle-split/EffectSettings.h"
#include "tools/brindle-split/SplitOptions.h"

namespace split {

// Which plug-ins a run's instances are and how each is set up: one for a pair of
// linked channels, one for a channel on its own (every channel, unlinked).
struct EffectSetup {
  bool linked = false;
  const plug::PluginDescription* pair = nullptr;  // when linked
  EffectSettings pair_settings;
  const plug::PluginDescription* single = nullptr;
  EffectSettings single_settings;
  // Outputs per channel: 2 stems (transient, sustain) or 1 shaped signal.
  int parts = 2;
  double link_amount = 0.0;  // the pairs' Link in %, when linked
};

// The setup the options ask for. Unlinked, every channel gets the role's
// plug-in with the preset and settings given. Linked, every pair gets them; a
// channel left alone gets the plug-in of the role without --link with the
// values the pair's plug-in holds then. Throws SplitError.
EffectSetup MakeEffectSetup(const SplitOptions& options);

}  // namespace split

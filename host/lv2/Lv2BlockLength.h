#pragma once

#include <lv2/core/lv2.h>

namespace lv2 {

// The frames an instance's buffers hold, from the block length the host announces
// at instantiation: bufsz:maxBlockLength, or else bufsz:nominalBlockLength, in the
// options feature (opts:options, its keys read through urid:map). Whatever the
// announcement, the instance processes blocks of any length: a longer block goes
// in pieces of this size.
struct BlockLengths {
  // With no announcement (or one that is not a positive atom:Int or atom:Long):
  // what the module always allocated.
  static constexpr int kUnannounced = 4096;
  // An announcement beyond this saves nothing: such blocks go in pieces of it.
  static constexpr int kMost = 4096;
  // Below this, pieces of a longer block than announced (a host that announced only
  // its nominal length) would cost more per frame than the memory saves.
  static constexpr int kLeast = 32;
};

// Instantiation thread (the host's instantiate): `features` as the host passes them
// (null, or a null-terminated list whose entries may be null); the options are read
// here and not kept. Never throws.
int PieceFramesFromFeatures(const LV2_Feature* const* features) noexcept;

}  // namespace lv2

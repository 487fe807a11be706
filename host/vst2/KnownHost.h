#pragma once

namespace vst2 {

// The hosts this module recognises by their product string. Nothing in the
// effect depends on the answer; it is kept for diagnostics and host quirks.
enum class KnownHost {
  kUnknown,
  kReaper,
  kArdour,
  kMixbus,
  kCarla,
  kQtractor,
  kBitwig,
  kRenoise,
  kMuse,
  kLmms,
  kTracktion,
  kCubase,
  kNuendo,
  kLive,
  kFlStudio,
  kStudioOne,
  kAudition,
  kSaviHost,
  kJuceHost,
};

// Matches the lower-cased product string against the table of known hosts;
// null or an unknown name gives kUnknown.
KnownHost IdentifyHost(const char* product);

}  // namespace vst2

/*
 * Turns the product text a host reports into a KnownHost value by a case-insensitive substring
 * search, in which the first matching row of the table decides.
 */
#include "host/vst2/KnownHost.h"

#include <cctype>
#include <cstring>
#include <string>

namespace vst2 {

namespace {

struct HostName {
  const char* fragment;  // lower case; matched anywhere in the product string
  KnownHost host;
};

// More specific fragments come before the ones they contain.
constexpr HostName kHostNames[] = {
    {"reaper", KnownHost::kReaper},
    {"mixbus", KnownHost::kMixbus},
    {"ardour", KnownHost::kArdour},
    {"carla", KnownHost::kCarla},
    {"qtractor", KnownHost::kQtractor},
    {"bitwig", KnownHost::kBitwig},
    {"renoise", KnownHost::kRenoise},
    {"muse", KnownHost::kMuse},
    {"lmms", KnownHost::kLmms},
    {"tracktion", KnownHost::kTracktion},
    {"waveform", KnownHost::kTracktion},
    {"cubase", KnownHost::kCubase},
    {"nuendo", KnownHost::kNuendo},
    {"live", KnownHost::kLive},
    {"fl studio", KnownHost::kFlStudio},
    {"studio one", KnownHost::kStudioOne},
    {"audition", KnownHost::kAudition},
    {"savihost", KnownHost::kSaviHost},
    {"juce", KnownHost::kJuceHost},
};

}  // namespace

KnownHost IdentifyHost(const char* product) {
  if (product == nullptr) return KnownHost::kUnknown;
  // strnlen stops after 256 bytes, so a buffer without a terminator is read no further than that,
  // and a name beyond that point cannot match.
  std::string lower(product, strnlen(product, 256));
  // Bytes above 0x7F are negative where char is signed, and std::tolower is undefined for such
  // values; hence the cast to unsigned char.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const HostName& name : kHostNames) {
    if (lower.find(name.fragment) != std::string::npos) return name.host;
  }
  return KnownHost::kUnknown;
}

}  // namespace vst2

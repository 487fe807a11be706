/*
 * Cuts a file's channels, from the first up, into pairs or singles: 5 linked channels give 0+1,
 * 2+3 and 4 alone, and 0 channels give no group.
 */
#include "tools/brindle-split/ChannelGroups.h"

namespace split {

std::vector<ChannelGroup> GroupChannels(int channels, bool linked) {
  std::vector<ChannelGroup> groups;
  for (int first = 0; first < channels;) {
    const int count = linked && first + 1 < channels ? 2 : 1;
    groups.push_back({first, count});
    first += count;
  }
  return groups;
}

}  // namespace split

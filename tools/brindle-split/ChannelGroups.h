#pragma once

#include <vector>

namespace split {

// Consecutive channels of a file that one effect instance takes.
struct ChannelGroup {
  int first = 0;  // counted from 0
  int count = 1;  // 1 or 2
};

// How a file's channels are shared out: linked, in pairs 0+1, 2+3, ... with an
// odd last channel alone; otherwise every channel alone.
std::vector<ChannelGroup> GroupChannels(int channels, bool linked);

}  // namespace split

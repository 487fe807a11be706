#pragma once

#include <string>
#include <vector>

namespace vst3test {

// The channels of a bounce: one mono file per channel, their paths as a Lua run
// reports them, joined by '|'; empty when one does not read.
std::vector<std::vector<float>> ReadBounce(const std::string& files);

}  // namespace vst3test

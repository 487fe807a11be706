#pragma once

#include <string>
#include <vector>

namespace vst3test {

// The channels of a bounce: one mono file per channel, their paths as a Lua run
// reports them, joined by '|'; empty when one does not read.
std::vector<std::vector<float>> ReadBounce(const std::string& files);

// Lua for a session script that has FRAMES and report(key, text): render(track,
// proc, through, key) bounces the track up to `proc` (through it when `through`)
// and reports the files of its channels, "|" between them, for ReadBounce.
extern const char* const kLuaBounce;

}  // namespace vst3test

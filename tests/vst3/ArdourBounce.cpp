/*
 * Brings a track bounced in Ardour back into C++ as samples: the Lua half reports the path of one
 * file per channel, and the reader splits that text at '|' and decodes each file in the same
 * order.
 */
#include "tests/vst3/ArdourBounce.h"

#include <sndfile.h>

#include <sstream>

namespace vst3test {

const char* const kLuaBounce = R"lua(
local function render(track, proc, through, key)
  local region = track:bounce_range(0, FRAMES, ARDOUR.InterThreadInfo(), proc, through, key)
  if region:isnil() then return end
  local files = {}
  for c = 0, region:to_audioregion():n_channels() - 1 do
    files[#files + 1] = region:source(c):to_filesource():path()
  end
  report(key, table.concat(files, "|"))
end
)lua";

std::vector<std::vector<float>> ReadBounce(const std::string& files) {
  std::vector<std::vector<float>> channels;
  std::istringstream paths(files);
  std::string path;
  while (std::getline(paths, path, '|')) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    // One unreadable or non-mono file discards the channels already read, so the caller gets all
    // of them or none.
    if (file == nullptr || info.channels != 1) {
      if (file != nullptr) sf_close(file);
      return {};
    }
    std::vector<float> samples(static_cast<size_t>(info.frames));
    // A read that stops early trims the channel to the frames that arrived, leaving no zeros at
    // its end.
    samples.resize(static_cast<size_t>(sf_readf_float(file, samples.data(), info.frames)));
    sf_close(file);
    channels.push_back(std::move(samples));
  }
  return channels;
}

}  // namespace vst3test

// The block length a host announces at instantiation (the options feature's
// bufsz:maxBlockLength and bufsz:nominalBlockLength) sizes each instance's
// buffers, and changes nothing of the sound: blocks up to and beyond the
// announcement give the outputs of an instance told nothing, bit for bit. And an
// instance's heap at a 1024-frame host block stays small: at most 150 KB a channel
// (measured: mono 136 KB, the mono shaper 145 KB; told nothing, 494 and 527 KB).

#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "tests/hosts/lv2/Lv2TestHost.h"
#include "tests/lv2/Lv2EveryPlugin.h"
#include "tests/lv2/Lv2TestSignals.h"

namespace lv2test {
namespace {

using Channels = std::vector<std::vector<float>>;

constexpr int kFrames = 20000;

// A fresh instance instantiated with `announced`, run in blocks of `block` frames
// at the defaults.
Channels RunAnnounced(const Lv2PluginInfo& plugin, const BlockAnnouncement& announced, size_t block) {
  Lv2Instance instance(plugin, 44100, announced);
  EXPECT_TRUE(instance.Valid());
  if (!instance.Valid()) return {};
  Channels in, out(plugin.audio_outputs.size(), std::vector<float>(kFrames));
  for (size_t c = 0; c < plugin.audio_inputs.size(); ++c)
    in.push_back(DrumsOverTone(kFrames, 44100.0, static_cast<unsigned>(5 + 7 * c)));
  for (size_t start = 0; start < kFrames; start += block) {
    const size_t n = std::min(block, kFrames - start);
    std::vector<const float*> ins;
    std::vector<float*> outs;
    for (auto& channel : in) ins.push_back(channel.data() + start);
    for (auto& channel : out) outs.push_back(channel.data() + start);
    instance.Run(ins.data(), outs.data(), static_cast<uint32_t>(n));
  }
  return out;
}

struct Announced {
  BlockAnnouncement announced;
  std::vector<size_t> blocks;  // run with each in turn
};

// Bounded hosts keep to their maximum; the others may also run longer blocks.
const Announced kCases[] = {
    {{1, 1, true}, {1}},
    {{64, 64, true}, {1, 63, 64}},
    {{1024, 1024, true}, {1, 1000, 1024}},
    {{8192, 8192, true}, {4096, 4097, 8192}},
    {{1024, 256, false}, {256, 1024, 1025, 9000}},  // beyond its maximum
    {{0, 64, false}, {64, 65, 4097, kFrames}},       // a nominal length only
    {{100000, 0, false}, {kFrames}},                 // more than any instance holds
};

using Lv2BlockLength = EveryPluginCase;

TEST_P(Lv2BlockLength, BlocksUpToAndBeyondTheAnnouncementSoundAsWithNone) {
  const Channels unannounced = RunAnnounced(*info, {}, kFrames);
  ASSERT_FALSE(unannounced.empty());
  for (const Announced& c : kCases) {
    for (const size_t block : c.blocks) {
      SCOPED_TRACE(testing::Message() << "max " << c.announced.max << ", nominal " << c.announced.nominal
                                      << (c.announced.bounded ? ", bounded" : "") << ": blocks of "
                                      << block);
      EXPECT_TRUE(RunAnnounced(*info, c.announced, block) == unannounced);
    }
  }
}

// The heap one instance holds once activated and past a first block, beside
// another of the plug-in open already (which holds what instances share).
double InstanceKilobytes(const Lv2PluginInfo& plugin, const BlockAnnouncement& announced) {
  const std::uint32_t frames = announced.max != 0 ? announced.max : 4096;
  Channels in(plugin.audio_inputs.size(), std::vector<float>(frames, 0.25f));
  Channels out(plugin.audio_outputs.size(), std::vector<float>(frames));
  std::vector<const float*> ins;
  std::vector<float*> outs;
  for (auto& channel : in) ins.push_back(channel.data());
  for (auto& channel : out) outs.push_back(channel.data());
  Lv2Instance open(plugin, 44100, announced);
  open.Run(ins.data(), outs.data(), frames);
  const size_t before = mallinfo2().uordblks;
  double kilobytes = 0.0;
  {
    Lv2Instance instance(plugin, 44100, announced);
    instance.Run(ins.data(), outs.data(), frames);
    kilobytes = (static_cast<double>(mallinfo2().uordblks) - static_cast<double>(before)) / 1024.0;
  }
  return kilobytes;
}

// Whether this process's allocator reports what it holds (a sanitizer's does not).
bool HeapIsCounted() {
  const size_t before = mallinfo2().uordblks;
  auto probe = std::make_unique<volatile char[]>(1 << 16);
  probe[0] = 1;
  return mallinfo2().uordblks >= before + (1 << 16);
}

TEST_P(Lv2BlockLength, AnInstanceAtA1024FrameHostBlockHoldsAtMost150KilobytesOfHeapAChannel) {
  if (!HeapIsCounted()) GTEST_SKIP() << "the allocator reports no heap in use here";
  const double announced = InstanceKilobytes(*info, {1024, 1024, true});
  const double unannounced = InstanceKilobytes(*info, {});
  EXPECT_LE(announced, 150.0 * static_cast<double>(info->audio_inputs.size())) << "KB";
  EXPECT_LT(announced, unannounced) << "KB";
}

LV2_OVER_EVERY_PLUGIN(Lv2BlockLength);

}  // namespace
}  // namespace lv2test

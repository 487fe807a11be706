// The module's state, in the plug-in's state layout:
//  - kParameterBlock: the effect's parameter block, then the bypass flag as a
//    little-endian int32 (0 or 1);
//  - kParameterCodec: one codec state (ParameterCodec.h) with the parameters
//    and the bypass switch.
// The host's stream holds our state alone: a longer stream is not ours.
#include <cstring>

#include "framework/plug/ParameterCodec.h"
#include "host/clap/ClapPlugin.h"
#include "host/clap/ClapStream.h"

namespace plug {

namespace {

constexpr int kFlagBytes = 4;
// A later minor version may carry parameters this build does not know, but
// never anywhere near this many: a count beyond it is not a state of ours.
constexpr std::uint32_t kMaxCodecPairs = 1u << 16;

// Whether the stream ends here (a read of one more byte finds nothing).
bool AtEnd(const clap::InputStream* stream) {
  std::uint8_t extra = 0;
  return ReadUpTo(stream, &extra, 1) == 0;
}

}  // namespace

bool ClapPlugin::SaveState(const clap::OutputStream* stream) {
  if (stream == nullptr) return false;
  StateChunk bytes;
  if (core_.Description().state_layout == StateLayout::kParameterBlock) {
    if (!core_.SaveBlock(bytes)) return false;
    bytes.PutInt32(core_.Bypassed() ? 1 : 0);
  } else if (!core_.SaveCodecState(bytes)) {
    return false;
  }
  return WriteAll(stream, bytes.Data(), static_cast<std::uint64_t>(bytes.Size()));
}

bool ClapPlugin::LoadState(const clap::InputStream* stream) {
  if (stream == nullptr) return false;
  return core_.Description().state_layout == StateLayout::kParameterBlock ? LoadBlockState(stream)
                                                                          : LoadCodecState(stream);
}

bool ClapPlugin::LoadBlockState(const clap::InputStream* stream) {
  const int block_bytes = core_.BlockBytes();
  StateChunk block;
  block.Resize(block_bytes);
  std::uint8_t flag[kFlagBytes] = {};
  if (ReadUpTo(stream, block.Data(), static_cast<std::uint64_t>(block_bytes)) != block_bytes ||
      ReadUpTo(stream, flag, sizeof flag) != kFlagBytes || !AtEnd(stream)) {
    return false;
  }
  if (flag[0] > 1 || flag[1] != 0 || flag[2] != 0 || flag[3] != 0) return false;
  if (!core_.LoadBlock(block)) return false;
  core_.SetBypassed(flag[0] == 1);
  return true;
}

bool ClapPlugin::LoadCodecState(const clap::InputStream* stream) {
  std::uint8_t header[codec::kHeaderBytes] = {};
  if (ReadUpTo(stream, header, sizeof header) != codec::kHeaderBytes ||
      std::memcmp(header, codec::kMagic, sizeof codec::kMagic) != 0) {
    return false;
  }
  const std::uint32_t count = static_cast<std::uint32_t>(header[8]) |
                              static_cast<std::uint32_t>(header[9]) << 8 |
                              static_cast<std::uint32_t>(header[10]) << 16 |
                              static_cast<std::uint32_t>(header[11]) << 24;
  if (count > kMaxCodecPairs) return false;
  const int pair_bytes = static_cast<int>(count) * codec::kPairBytes;
  StateChunk state;
  state.Resize(codec::kHeaderBytes + pair_bytes);
  std::memcpy(state.Data(), header, sizeof header);
  if (ReadUpTo(stream, state.Data() + codec::kHeaderBytes, static_cast<std::uint64_t>(pair_bytes)) !=
          pair_bytes ||
      !AtEnd(stream)) {
    return false;
  }
  // The codec refuses, changing nothing, a newer major version or a value that
  // is not a finite number.
  return core_.LoadCodecState(state);
}

}  // namespace plug

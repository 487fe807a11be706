// The module's state: the effect's parameter block, then the bypass flag as a
// little-endian int32 (0 or 1).
#include <cstring>

#include "host/clap/ClapPlugin.h"
#include "host/clap/ClapStream.h"

namespace plug {

bool ClapPlugin::SaveState(const clap::OutputStream* stream) {
  if (stream == nullptr) return false;
  std::uint8_t block[ClapCore::kBlockBytes];
  std::uint8_t bytes[kStateBytes] = {};
  if (!core_.SaveBlock(block)) return false;
  bytes[ClapCore::kBlockBytes] = core_.Bypassed() ? 1 : 0;
  std::memcpy(bytes, block, sizeof block);
  return WriteAll(stream, bytes, sizeof bytes);
}

bool ClapPlugin::LoadState(const clap::InputStream* stream) {
  if (stream == nullptr) return false;
  // One byte more than a state holds tells a longer stream from ours.
  std::uint8_t bytes[kStateBytes + 1] = {};
  if (ReadUpTo(stream, bytes, sizeof bytes) != kStateBytes) return false;
  const std::uint8_t* flag = bytes + ClapCore::kBlockBytes;
  if (flag[0] > 1 || flag[1] != 0 || flag[2] != 0 || flag[3] != 0) return false;
  std::uint8_t block[ClapCore::kBlockBytes];
  std::memcpy(block, bytes, sizeof block);
  if (!core_.LoadBlock(block)) return false;
  core_.SetBypassed(flag[0] == 1);
  return true;
}

}  // namespace plug

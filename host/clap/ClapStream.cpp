#include "host/clap/ClapStream.h"

namespace plug {

bool WriteAll(const clap::OutputStream* stream, const void* buffer, std::uint64_t size) {
  if (stream == nullptr || stream->write == nullptr || buffer == nullptr) return false;
  const auto* bytes = static_cast<const std::uint8_t*>(buffer);
  std::uint64_t done = 0;
  while (done < size) {
    const std::int64_t written = stream->write(stream, bytes + done, size - done);
    // Nothing written counts as a refusal: a stream that never takes a byte must
    // not keep us here.
    if (written <= 0 || static_cast<std::uint64_t>(written) > size - done) return false;
    done += static_cast<std::uint64_t>(written);
  }
  return true;
}

std::int64_t ReadUpTo(const clap::InputStream* stream, void* buffer, std::uint64_t size) {
  if (stream == nullptr || stream->read == nullptr || buffer == nullptr) return -1;
  auto* bytes = static_cast<std::uint8_t*>(buffer);
  std::uint64_t done = 0;
  while (done < size) {
    const std::int64_t read = stream->read(stream, bytes + done, size - done);
    if (read == 0) break;  // the end of the stream
    if (read < 0 || static_cast<std::uint64_t>(read) > size - done) return -1;
    done += static_cast<std::uint64_t>(read);
  }
  return static_cast<std::int64_t>(done);
}

}  // namespace plug

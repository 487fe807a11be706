#pragma once

#include <cstring>
#include <string>

namespace vst2 {

// Copies `text` into a host's buffer of `capacity` bytes, truncating so that the
// terminating NUL always fits inside the buffer. A null buffer or a capacity
// below 1 writes nothing.
inline void CopyToHost(void* buffer, const std::string& text, int capacity) {
  if (buffer == nullptr || capacity < 1) return;
  const size_t length = text.size() < static_cast<size_t>(capacity - 1)
                            ? text.size()
                            : static_cast<size_t>(capacity - 1);
  char* out = static_cast<char*>(buffer);
  std::memcpy(out, text.data(), length);
  out[length] = '\0';
}

// Reads a NUL-terminated text from the host, looking at no more than
// `max_length` bytes.
inline std::string ReadFromHost(const void* text, size_t max_length) {
  if (text == nullptr) return std::string();
  const char* in = static_cast<const char*>(text);
  return std::string(in, strnlen(in, max_length));
}

}  // namespace vst2

/*
 * Reads WAV and AIFF headers directly to learn what length they state for the sample data.
 * StatedFrames and UnstatedDataOffset both check the file's type, then let ChunkSize walk to the
 * chunk they need. They split the WAV cases between them: a size of 0 or all ones concerns the
 * second, other sizes the first.
 */
#include "tools/brindle-split/StatedFrames.h"

#include <unistd.h>

#include <cstring>

namespace split {
int BytesPerSample(int format) {
  switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8: return 1;
    case SF_FORMAT_PCM_16: return 2;
    case SF_FORMAT_PCM_24: return 3;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT: return 4;
    case SF_FORMAT_DOUBLE: return 8;
    default: return 0;
  }
}

namespace {

bool ReadAt(int fd, int64_t offset, unsigned char* bytes, size_t count) {
  // pread leaves the descriptor's own position alone, so other readers of it are not disturbed. A
  // short read counts as failure, and so does a pipe.
  return pread(fd, bytes, count, static_cast<off_t>(offset)) == static_cast<ssize_t>(count);
}

uint32_t Little32(const unsigned char* b) {
  return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

uint32_t Big32(const unsigned char* b) {
  return (static_cast<uint32_t>(b[0]) << 24) | (b[1] << 16) | (b[2] << 8) | b[3];
}

// Walks the chunks after the 12-byte file header to the one named `id`;
// answers its size, or -1.
int64_t ChunkSize(int fd, const char* id, bool big_endian, int64_t* data_offset) {
  unsigned char header[8];
  int64_t offset = 12;
  // The cap on chunks bounds the walk whatever sizes the headers claim.
  for (int chunks = 0; chunks < 64 && ReadAt(fd, offset, header, 8); ++chunks) {
    const uint32_t size = big_endian ? Big32(header + 4) : Little32(header + 4);
    if (std::memcmp(header, id, 4) == 0) {
      *data_offset = offset + 8;
      // Widened to 64 bits, all ones stays 4294967295 and cannot be confused with the -1 for a
      // missing chunk.
      return size;
    }
    // Chunks are padded to even length: one of 5 bytes takes 8 + 5 + 1 = 14.
    offset += 8 + size + (size & 1);
  }
  return -1;
}

}  // namespace

// For 16 bit stereo this is 4294963199 / 4 = 1073740799 frames.
int64_t StreamedFramesSentinel(const SF_INFO& info) {
  const int bytes = BytesPerSample(info.format);
  if (bytes == 0 || info.channels < 1) return 0;
  // Less a little for the header bytes counted in some writers' sizes.
  return (int64_t{0xFFFFFFFF} - 4096) / (static_cast<int64_t>(bytes) * info.channels);
}

int64_t UnstatedDataOffset(int fd, const SF_INFO& info) {
  if ((info.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_WAV) return -1;
  unsigned char header[12];
  if (!ReadAt(fd, 0, header, sizeof header)) return -1;
  if (std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0) return -1;
  int64_t offset = 0;
  const int64_t size = ChunkSize(fd, "data", false, &offset);
  return size == 0 || size == 0xFFFFFFFF ? offset : -1;
}

int64_t StatedFrames(int fd, const SF_INFO& info) {
  const int bytes = BytesPerSample(info.format);
  if (bytes == 0 || info.channels < 1) return -1;
  unsigned char header[12];
  if (!ReadAt(fd, 0, header, sizeof header)) return -1;
  int64_t offset = 0;
  switch (info.format & SF_FORMAT_TYPEMASK) {
    case SF_FORMAT_WAV: {
      if (std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0) return -1;
      const int64_t size = ChunkSize(fd, "data", false, &offset);
      // 0 and all ones mark a stream whose length was not known when written.
      if (size <= 0 || size == 0xFFFFFFFF) return -1;
      // 529200 bytes of 16 bit stereo are 132300 frames; an incomplete last frame is dropped.
      return size / (static_cast<int64_t>(bytes) * info.channels);
    }
    case SF_FORMAT_AIFF: {
      if (std::memcmp(header, "FORM", 4) != 0) return -1;
      const int64_t size = ChunkSize(fd, "COMM", true, &offset);
      unsigned char comm[6];
      if (size < 6 || !ReadAt(fd, offset, comm, sizeof comm)) return -1;
      // The COMM chunk holds two bytes of channel count, then the frame count itself, so no
      // division is needed.
      return Big32(comm + 2);
    }
    default: return -1;
  }
}

}  // namespace split

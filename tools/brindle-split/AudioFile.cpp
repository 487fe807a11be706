#include "tools/brindle-split/AudioFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "tools/brindle-split/SplitError.h"
#include "tools/brindle-split/StatedFrames.h"
#include "tools/brindle-split/StreamInput.h"

namespace split {
namespace {

// libsndfile's messages end in a full stop; ours go inside a sentence.
std::string LibraryMessage(SNDFILE* file) {
  // With a null file, sf_strerror tells why the last open failed, the one case where there is no
  // handle to ask.
  std::string message = sf_strerror(file);
  for (const std::string prefix : {"System error : ", "Error : "}) {
    // Searching backwards from position 0 can match only at the start, so the same words further
    // inside a message stay.
    if (message.rfind(prefix, 0) == 0) message.erase(0, prefix.size());
  }
  while (!message.empty() && (message.back() == '.' || message.back() == '\n')) message.pop_back();
  return message;
}

std::string FormatName(int format) {
  SF_FORMAT_INFO info{};
  info.format = format;
  // sf_command answers 0 on success. A code it does not know gives an empty name, which
  // DescribeFormat leaves out along with the comma.
  if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof info) != 0 || info.name == nullptr) {
    return "";
  }
  return info.name;
}

// Bytes per sample of the formats whose samples the tool turns into bytes and
// back itself (16, 24, 32 bit PCM and 32 bit float, little-endian, in the RIFF
// family); 0 for the others.
int RawSampleBytes(int format) {
  const int major = format & SF_FORMAT_TYPEMASK;
  const int endian = format & SF_FORMAT_ENDMASK;
  if ((major != SF_FORMAT_WAV && major != SF_FORMAT_WAVEX && major != SF_FORMAT_W64 &&
       major != SF_FORMAT_RF64) ||
      (endian != SF_ENDIAN_FILE && endian != SF_ENDIAN_LITTLE)) {
    return 0;
  }
  switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_16: return 2;
    case SF_FORMAT_PCM_24: return 3;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT: return 4;
    default: return 0;
  }
}

}  // namespace

double RawFullScaleFor(int format) {
  // Each factor is 2 to the power of bits minus one: in 16 bits, -32768 becomes -1 and 32767
  // becomes about 0.99997. Containers do not matter, as only the subtype is looked at.
  switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8: return 128.0;
    case SF_FORMAT_PCM_16: return 32768.0;
    case SF_FORMAT_PCM_24: return 8388608.0;
    case SF_FORMAT_PCM_32: return 2147483648.0;
    default: return 0.0;
  }
}

std::string DescribeFormat(int format) {
  const std::string major = FormatName(format & SF_FORMAT_TYPEMASK);
  const std::string subtype = FormatName(format & SF_FORMAT_SUBMASK);
  if (major.empty()) return subtype;
  return subtype.empty() ? major : major + ", " + subtype;
}

bool CanWriteFormat(const SF_INFO& info) {
  // sf_format_check takes a non-const pointer, hence the copy.
  SF_INFO check = info;
  return sf_format_check(&check) != 0;
}

AudioReader::AudioReader(const std::string& path) : path_(path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    throw SplitError("cannot open " + Quoted(path) + ": " + std::strerror(errno));
  }
  struct stat status {};
  if (fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
    close(fd);
    throw SplitError(Quoted(path) +
                     " is a folder, not an audio file (-r splits the audio files in folders)");
  }
  stream_ = split::IsStream(fd);
  Open(stream_ ? ReadableStream(fd, true, path) : fd, true);
}

AudioReader::AudioReader(int fd, const std::string& name) : path_(name) {
  stream_ = split::IsStream(fd);
  if (stream_) {
    Open(ReadableStream(fd, false, name), true);
  } else {
    Open(fd, false);
  }
}

void AudioReader::Open(int fd, bool owns_descriptor) {
  if (owns_descriptor) fd_ = fd;
  file_ = sf_open_fd(fd, SFM_READ, &info_, SF_FALSE);
  if (file_ == nullptr) {
    const std::string reason = LibraryMessage(nullptr);
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    throw SplitError(Quoted(path_) + " is not an audio file libsndfile can read (" + reason + ")");
  }
  if (info_.channels < 1 || info_.samplerate < 1) {
    sf_close(file_);
    file_ = nullptr;
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    throw SplitError(Quoted(path_) + " states no channels or no sample rate");
  }
  const double scale = RawFullScaleFor(info_.format);
  if (scale > 0.0) {
    sf_command(file_, SFC_SET_NORM_DOUBLE, nullptr, SF_FALSE);
    inverse_scale_ = 1.0 / scale;
  }
  raw_bytes_ = RawSampleBytes(info_.format);
  raw_float_ = (info_.format & SF_FORMAT_SUBMASK) == SF_FORMAT_FLOAT;
  // From a file, libsndfile's count is what is there, and the header is read
  // on its own. From a pipe its count is the header's, where a stream of
  // unknown length states all ones (or 0) as its size.
  const bool seekable = lseek(fd, 0, SEEK_CUR) >= 0;
  const int64_t unknown = StreamedFramesSentinel(info_);
  const bool known = info_.frames > 0 && info_.frames < SF_COUNT_MAX / 2 &&
                     (seekable || unknown <= 0 || info_.frames < unknown);
  const int64_t unstated_offset = seekable ? UnstatedDataOffset(fd, info_) : -1;
  length_unstated_ = unstated_offset >= 0;
  if (length_unstated_ && info_.frames <= 0) ReadDataToTheEnd(fd, unstated_offset);
  stated_frames_ = std::max(known ? static_cast<int64_t>(info_.frames) : int64_t{-1},
                            seekable ? split::StatedFrames(fd, info_) : int64_t{-1});
}

// libsndfile reads a WAV whose data size is 0 as empty: the samples from
// `data_offset` to the file's end are read instead as raw samples of the
// same layout (through a window on the descriptor), the file's own format
// still reported.
void AudioReader::ReadDataToTheEnd(int fd, int64_t data_offset) {
  const int bytes = BytesPerSample(info_.format);
  struct stat status {};
  if (bytes == 0 || fstat(fd, &status) != 0 || status.st_size <= data_offset) return;
  auto window = std::make_unique<DataWindow>();
  window->fd = fd;
  window->start = data_offset;
  window->length = status.st_size - data_offset;
  SF_VIRTUAL_IO io{};
  io.get_filelen = [](void* data) -> sf_count_t { return static_cast<DataWindow*>(data)->length; };
  io.seek = [](sf_count_t offset, int whence, void* data) -> sf_count_t {
    DataWindow& w = *static_cast<DataWindow*>(data);
    const sf_count_t base = whence == SEEK_CUR ? w.position : whence == SEEK_END ? w.length : 0;
    w.position = std::clamp<sf_count_t>(base + offset, 0, w.length);
    return w.position;
  };
  io.read = [](void* bytes, sf_count_t count, void* data) -> sf_count_t {
    DataWindow& w = *static_cast<DataWindow*>(data);
    count = std::min(count, w.length - w.position);
    const ssize_t n = count > 0 ? pread(w.fd, bytes, static_cast<size_t>(count), w.start + w.position) : 0;
    if (n <= 0) return 0;
    w.position += n;
    return n;
  };
  io.write = [](const void*, sf_count_t, void*) -> sf_count_t { return 0; };
  io.tell = [](void* data) -> sf_count_t { return static_cast<DataWindow*>(data)->position; };
  SF_INFO raw{};
  raw.samplerate = info_.samplerate;
  raw.channels = info_.channels;
  raw.format = SF_FORMAT_RAW | (info_.format & SF_FORMAT_SUBMASK) | SF_ENDIAN_LITTLE;
  SNDFILE* file = sf_open_virtual(&io, SFM_READ, &raw, window.get());
  if (file == nullptr) return;
  sf_close(file_);
  file_ = file;
  window_ = std::move(window);
  info_.frames = raw.frames;
  if (RawFullScaleFor(info_.format) > 0.0) sf_command(file_, SFC_SET_NORM_DOUBLE, nullptr, SF_FALSE);
}

AudioReader::~AudioReader() {
  // The handle goes first, while the descriptor beneath it is still open.
  if (file_ != nullptr) sf_close(file_);
  if (fd_ >= 0) close(fd_);
}

std::string AudioReader::DefaultExtension() const {
  SF_FORMAT_INFO info{};
  info.format = info_.format & SF_FORMAT_TYPEMASK;
  if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof info) != 0 ||
      info.extension == nullptr) {
    return "";
  }
  return info.extension;
}

void AudioReader::Advance(int64_t read, int64_t asked) {
  if (read < asked && sf_error(file_) != SF_ERR_NO_ERROR) {
    // A decoder that loses its way before the stated end, after some audio,
    // met a file cut short: what came before is kept, and the caller warns.
    if (frames_read_ + read > 0 && frames_read_ + read < stated_frames_) {
      end_reason_ = LibraryMessage(file_);
    } else {
      throw SplitError("cannot read " + Quoted(path_) + ": " + LibraryMessage(file_));
    }
  }
  frames_read_ += read;
}

int64_t AudioReader::Read(double* interleaved, int64_t frames) {
  if (!end_reason_.empty()) return 0;
  const sf_count_t read = sf_readf_double(file_, interleaved, frames);
  Advance(read, frames);
  if (read > 0 && inverse_scale_ > 0.0) {
    const int64_t count = read * info_.channels;
    for (int64_t i = 0; i < count; ++i) interleaved[i] *= inverse_scale_;
  }
  return read;
}

// The descriptor as libsndfile sees it through SF_VIRTUAL_IO: writes gather in
// the buffer and go out with pwrite at the position they were made at; every
// other call flushes first and then acts on the descriptor itself.
struct AudioWriter::BufferedOutput {
  static constexpr size_t kCapacity = size_t{1} << 20;

  int fd = -1;
  int64_t position = 0;  // libsndfile's position: where the buffer's bytes end
  int64_t base = 0;      // where the buffer's bytes go
  std::vector<unsigned char> buffer;
  size_t used = 0;
  int error = 0;  // the first errno of a failed write

  bool WriteOut(const unsigned char* bytes, size_t count, int64_t at) {
    while (count > 0) {
      const ssize_t n = pwrite(fd, bytes, count, at);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        if (error == 0) error = n < 0 ? errno : EIO;
        return false;
      }
      bytes += n;
      count -= static_cast<size_t>(n);
      at += n;
    }
    return true;
  }
  bool Flush() {
    const size_t count = used;
    used = 0;
    base = position;
    return count == 0 || WriteOut(buffer.data(), count, position - static_cast<int64_t>(count));
  }

  static sf_count_t FileLength(void* data) {
    BufferedOutput& out = *static_cast<BufferedOutput*>(data);
    out.Flush();
    struct stat status {};
    return fstat(out.fd, &status) == 0 ? static_cast<sf_count_t>(status.st_size) : -1;
  }
  static sf_count_t Seek(sf_count_t offset, int whence, void* data) {
    BufferedOutput& out = *static_cast<BufferedOutput*>(data);
    out.Flush();
    sf_count_t target = offset;
    if (whence == SEEK_CUR) target = out.position + offset;
    if (whence == SEEK_END) {
      const sf_count_t length = FileLength(data);
      if (length < 0) return -1;
      target = length + offset;
    }
    if (target < 0) return -1;
    out.position = out.base = target;
    return target;
  }
  static sf_count_t Read(void* bytes, sf_count_t count, void* data) {
    BufferedOutput& out = *static_cast<BufferedOutput*>(data);
    out.Flush();
    ssize_t n;
    do {
      n = pread(out.fd, bytes, static_cast<size_t>(count), out.position);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) return 0;
    out.position = out.base = out.position + n;
    return n;
  }
  static sf_count_t Write(const void* bytes, sf_count_t count, void* data) {
    BufferedOutput& out = *static_cast<BufferedOutput*>(data);
    if (out.error != 0 || count <= 0) return 0;
    const auto* from = static_cast<const unsigned char*>(bytes);
    size_t left = static_cast<size_t>(count);
    while (left > 0) {
      if (left >= kCapacity / 4) {
        // A large piece goes out as it is, after what the buffer holds.
        if (!out.Flush() || !out.WriteOut(from, left, out.position)) return 0;
        out.position += static_cast<int64_t>(left);
        out.base = out.position;
        break;
      }
      const size_t take = std::min(left, kCapacity - out.used);
      std::memcpy(out.buffer.data() + out.used, from, take);
      out.used += take;
      out.position += static_cast<int64_t>(take);
      from += take;
      left -= take;
      if (out.used == kCapacity && !out.Flush()) return 0;
    }
    return count;
  }
  static sf_count_t Tell(void* data) { return static_cast<BufferedOutput*>(data)->position; }
};

namespace {

// One channel's samples from little-endian words of kWidth bytes a frame
// apart: integers sign-extended and scaled by `inverse_scale` (exact, a power
// of two), or floats' bits widened; non-finite floats read as 0 and counted,
// the first one's frame (from the block's start) kept in `first`.
template <int kWidth, bool kFloat>
int64_t TakeWords(const unsigned char* in, int64_t count, size_t frame_bytes, double inverse_scale,
                  double* out, int64_t& first) {
  int64_t non_finite = 0;
  for (int64_t i = 0; i < count; ++i, in += frame_bytes) {
    // The word in the top bytes, as libsndfile reads it.
    uint32_t bits = 0;
    for (int b = 0; b < kWidth; ++b) bits |= static_cast<uint32_t>(in[b]) << (8 * (b + 4 - kWidth));
    if constexpr (kFloat) {
      float value;
      std::memcpy(&value, &bits, sizeof value);
      if (std::isfinite(value)) {
        out[i] = static_cast<double>(value);
      } else {
        out[i] = 0.0;
        if (non_finite++ == 0) first = i;
      }
    } else {
      // Shifted back down with its sign.
      const int32_t value = static_cast<int32_t>(bits) >> (8 * (4 - kWidth));
      out[i] = static_cast<double>(value) * inverse_scale;
    }
  }
  return non_finite;
}

}  // namespace

int64_t AudioReader::ReadChannels(double* const* channels, int64_t frames, int64_t first_frame,
                                  NonFiniteTally& non_finite) {
  if (!end_reason_.empty() || raw_bytes_ == 0 || frames <= 0) return 0;
  const size_t width = static_cast<size_t>(raw_bytes_);
  const size_t frame_bytes = width * static_cast<size_t>(info_.channels);
  raw_buffer_.resize(static_cast<size_t>(frames) * frame_bytes);
  const sf_count_t bytes = sf_read_raw(file_, raw_buffer_.data(), static_cast<sf_count_t>(raw_buffer_.size()));
  const int64_t read = bytes > 0 ? bytes / static_cast<sf_count_t>(frame_bytes) : 0;
  Advance(read, frames);
  // In the order SilenceNonFinite counts them: the earliest frame, then the lowest channel.
  int64_t earliest = -1;
  int earliest_channel = -1;
  for (int c = 0; c < info_.channels; ++c) {
    const unsigned char* in = raw_buffer_.data() + width * static_cast<size_t>(c);
    int64_t first = -1;
    int64_t found = 0;
    switch (raw_float_ ? 0 : raw_bytes_) {
      case 2: found = TakeWords<2, false>(in, read, frame_bytes, inverse_scale_, channels[c], first); break;
      case 3: found = TakeWords<3, false>(in, read, frame_bytes, inverse_scale_, channels[c], first); break;
      case 4: found = TakeWords<4, false>(in, read, frame_bytes, inverse_scale_, channels[c], first); break;
      default: found = TakeWords<4, true>(in, read, frame_bytes, inverse_scale_, channels[c], first); break;
    }
    if (found > 0) {
      non_finite.count += found;
      if (earliest < 0 || first < earliest) {
        earliest = first;
        earliest_channel = c;
      }
    }
  }
  if (earliest >= 0 && non_finite.first_frame < 0) {
    non_finite.first_frame = first_frame + earliest;
    non_finite.first_channel = earliest_channel;
  }
  return read;
}

AudioWriter::AudioWriter(int fd, const std::string& display_path, const SF_INFO& format)
    : path_(display_path) {
  SF_INFO info{};
  info.samplerate = format.samplerate;
  info.channels = format.channels;
  info.format = format.format;
  channels_ = format.channels;
  const off_t start = lseek(fd, 0, SEEK_CUR);
  if (start >= 0) {
    output_ = std::make_unique<BufferedOutput>();
    output_->fd = fd;
    output_->position = output_->base = start;
    output_->buffer.resize(BufferedOutput::kCapacity);
    SF_VIRTUAL_IO io{};
    io.get_filelen = &BufferedOutput::FileLength;
    io.seek = &BufferedOutput::Seek;
    io.read = &BufferedOutput::Read;
    io.write = &BufferedOutput::Write;
    io.tell = &BufferedOutput::Tell;
    file_ = sf_open_virtual(&io, SFM_WRITE, &info, output_.get());
  } else {
    file_ = sf_open_fd(fd, SFM_WRITE, &info, SF_FALSE);
  }
  if (file_ == nullptr) {
    const std::string reason = output_ && output_->error != 0 ? std::strerror(output_->error)
                                                              : LibraryMessage(nullptr);
    throw SplitError("cannot write " + Quoted(path_) + ": " + reason);
  }
  scale_ = RawFullScaleFor(format.format);
  if (scale_ > 0.0) sf_command(file_, SFC_SET_NORM_DOUBLE, nullptr, SF_FALSE);
  raw_bytes_ = RawSampleBytes(format.format);
  raw_float_ = (format.format & SF_FORMAT_SUBMASK) == SF_FORMAT_FLOAT;
  // The stems never exceed the input in magnitude, but rounding must not wrap.
  sf_command(file_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  // A PEAK chunk carries the time of writing, and the same input and settings
  // are to give the same bytes.
  sf_command(file_, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
}

AudioWriter::~AudioWriter() {
  if (file_ != nullptr) sf_close(file_);
  if (output_) output_->Flush();
}

std::string AudioWriter::FailureMessage() const {
  if (output_ && output_->error != 0) return std::strerror(output_->error);
  return LibraryMessage(file_);
}

void AudioWriter::CopyStrings(const AudioReader& reader) {
  for (int kind = SF_STR_FIRST; kind <= SF_STR_LAST; ++kind) {
    const char* text = sf_get_string(reader.Handle(), kind);
    // The result is ignored, so a string the format cannot hold does not fail the split.
    if (text != nullptr) sf_set_string(file_, kind, text);
  }
}

void AudioWriter::Write(double* interleaved, int64_t frames) {
  if (frames <= 0) return;
  if (scale_ > 0.0) {
    const int64_t count = frames * channels_;
    for (int64_t i = 0; i < count; ++i) interleaved[i] *= scale_;
  }
  const sf_count_t written = sf_writef_double(file_, interleaved, frames);
  if (written != frames) {
    throw SplitError("cannot write " + Quoted(path_) + ": " + FailureMessage());
  }
}

namespace {

// Two lanes of doubles, their comparisons' masks, and two 32-bit integers
// (GCC's and Clang's generic vectors: SIMD where the target has it).
typedef double Doubles2 __attribute__((vector_size(16)));
typedef int64_t Masks2 __attribute__((vector_size(16)));
typedef int32_t Ints2 __attribute__((vector_size(8)));

// One channel's samples as whole numbers of steps; false where one is not a
// whole number within the grid's ends (NaN included), which libsndfile's
// rounding and clipping would treat otherwise. Two samples at a time, without
// branches; a lane outside the ends is converted as 0 (and fails the check).
bool StepsOf(const double* samples, int64_t count, double scale, int32_t* steps) {
  const double lowest = -scale;
  const double highest = scale - 1.0;
  const Doubles2 scale2 = {scale, scale};
  const Doubles2 lowest2 = {lowest, lowest};
  const Doubles2 highest2 = {highest, highest};
  Masks2 whole2 = {-1, -1};
  int64_t i = 0;
  for (; i + 2 <= count; i += 2) {
    Doubles2 value;
    std::memcpy(&value, samples + i, sizeof value);
    const Doubles2 scaled = value * scale2;
    const Masks2 inside = (scaled >= lowest2) & (scaled <= highest2);
    const Doubles2 safe = (Doubles2)((Masks2)scaled & inside);
    const Ints2 step = __builtin_convertvector(safe, Ints2);
    whole2 &= inside & (__builtin_convertvector(step, Doubles2) == scaled);
    std::memcpy(steps + i, &step, sizeof step);
  }
  bool whole = (whole2[0] & whole2[1]) != 0;
  for (; i < count; ++i) {
    const double scaled = samples[i] * scale;
    const bool inside = scaled >= lowest && scaled <= highest;
    const int32_t step = static_cast<int32_t>(inside ? scaled : 0.0);
    whole &= inside && static_cast<double>(step) == scaled;
    steps[i] = step;
  }
  return whole;
}

// One channel's samples as the bits of 32-bit floats (rounded to nearest, as
// a conversion to float rounds; no clipping, as libsndfile's float files).
void FloatBitsOf(const double* samples, int64_t count, int32_t* bits) {
  for (int64_t i = 0; i < count; ++i) {
    const float value = static_cast<float>(samples[i]);
    std::memcpy(&bits[i], &value, sizeof value);
  }
}

// Little-endian words of kWidth bytes (two's complement, or a float's bits),
// a frame apart: as libsndfile writes these files.
template <int kWidth>
void PlaceWords(const int32_t* steps, int64_t count, size_t frame_bytes, unsigned char* out) {
  for (int64_t i = 0; i < count; ++i, out += frame_bytes) {
    const uint32_t bits = static_cast<uint32_t>(steps[i]);
    for (int b = 0; b < kWidth; ++b) out[b] = static_cast<unsigned char>(bits >> (8 * b));
  }
}

}  // namespace

bool AudioWriter::WriteChannels(const double* const* channels, int64_t frames) {
  if (raw_bytes_ == 0) return false;
  if (frames <= 0) return true;
  constexpr int64_t kBlock = 1024;
  const size_t width = static_cast<size_t>(raw_bytes_);
  const size_t frame_bytes = width * static_cast<size_t>(channels_);
  raw_buffer_.resize(static_cast<size_t>(frames) * frame_bytes);
  int32_t words[kBlock];
  for (int64_t start = 0; start < frames; start += kBlock) {
    const int64_t count = std::min(kBlock, frames - start);
    for (int c = 0; c < channels_; ++c) {
      if (raw_float_) {
        FloatBitsOf(channels[c] + start, count, words);
      } else if (!StepsOf(channels[c] + start, count, scale_, words)) {
        return false;
      }
      unsigned char* out = raw_buffer_.data() + static_cast<size_t>(start) * frame_bytes + width * static_cast<size_t>(c);
      switch (raw_bytes_) {
        case 2: PlaceWords<2>(words, count, frame_bytes, out); break;
        case 3: PlaceWords<3>(words, count, frame_bytes, out); break;
        default: PlaceWords<4>(words, count, frame_bytes, out); break;
      }
    }
  }
  const sf_count_t bytes = static_cast<sf_count_t>(raw_buffer_.size());
  if (sf_write_raw(file_, raw_buffer_.data(), bytes) != bytes) {
    throw SplitError("cannot write " + Quoted(path_) + ": " + FailureMessage());
  }
  return true;
}

void AudioWriter::Close() {
  if (file_ == nullptr) return;
  const int error = sf_error(file_);
  std::string message = error != SF_ERR_NO_ERROR ? FailureMessage() : "";
  const int closed = sf_close(file_);
  file_ = nullptr;
  // What the header's rewriting left in the buffer, and any write that failed.
  const bool unwritten = output_ && (!output_->Flush() || output_->error != 0);
  if (unwritten && message.empty()) message = std::strerror(output_->error);
  if (error != SF_ERR_NO_ERROR || closed != 0 || unwritten) {
    throw SplitError("cannot write " + Quoted(path_) + ": " +
                     (message.empty() ? std::string(sf_error_number(closed)) : message));
  }
}

}  // namespace split

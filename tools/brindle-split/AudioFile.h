#pragma once

#include <sndfile.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/brindle-split/NonFiniteSamples.h"

namespace split {

// The full-scale value by which an integer PCM format is read and written
// without libsndfile's own normalisation, or 0 for formats libsndfile should
// scale itself (float, double and the compressed codecs). libsndfile reads
// 16-bit PCM as x / 32768 but writes y * 32767, so a file that went through
// its normalisation would not come back bit for bit; scaling by a power of
// two ourselves keeps integer samples exact.
double RawFullScaleFor(int format);

// "WAV (Microsoft), 16 bit PCM"
std::string DescribeFormat(int format);

// An audio file opened for reading; samples come as interleaved doubles in
// [-1, 1) for integer formats and unscaled for float formats.
class AudioReader {
 public:
  // Throws SplitError with one line naming the file and the reason.
  explicit AudioReader(const std::string& path);
  // Reads an open descriptor (e.g. standard input, which may be a pipe); the
  // descriptor stays the caller's. `name` is what messages call it.
  // A stream (a pipe, from a descriptor or a path) is read once, as
  // ReadableStream says; it cannot be opened a second time.
  AudioReader(int fd, const std::string& name);
  ~AudioReader();
  AudioReader(const AudioReader&) = delete;
  AudioReader& operator=(const AudioReader&) = delete;

  const SF_INFO& Info() const { return info_; }
  int Channels() const { return info_.channels; }
  int SampleRate() const { return info_.samplerate; }
  int Format() const { return info_.format; }
  // The frame count the header states; 0 or less when unknown.
  int64_t Frames() const { return info_.frames; }
  // The frame count the file's own header states where libsndfile would
  // shorten it to the data present (WAV, AIFF), else Frames(); -1 when unknown.
  int64_t StatedFrames() const { return stated_frames_; }
  // Whether the file's header states no length (see UnstatedDataOffset):
  // then its data are read to the end the file had when opened.
  bool LengthUnstated() const { return length_unstated_; }
  // libsndfile's usual file name extension of the major format, e.g. "wav".
  std::string DefaultExtension() const;
  SNDFILE* Handle() const { return file_; }
  // Whether the input is a stream, read once (see the constructors).
  bool IsStream() const { return stream_; }

  // Reads up to `frames` frames; answers how many were read (0 at the end).
  // A decoding error before the stated end ends the data there (see
  // EndReason); any other is thrown as SplitError.
  int64_t Read(double* interleaved, int64_t frames);
  // Whether ReadChannels can read this file: 16, 24 or 32 bit PCM or 32 bit
  // float in a little-endian RIFF family file (WAV, WAVEX, W64, RF64).
  bool TakesChannels() const { return raw_bytes_ > 0; }
  // As Read and then SilenceNonFinite (NonFiniteSamples.h) would, but into one
  // array per channel, from the file's bytes in one pass: up to `frames`
  // frames, non-finite samples read as 0 and counted in `non_finite`, where
  // `first_frame` is the position of the first. Only where TakesChannels.
  int64_t ReadChannels(double* const* channels, int64_t frames, int64_t first_frame,
                       NonFiniteTally& non_finite);
  // Why the data ended before StatedFrames, when a decoder said so; else empty.
  const std::string& EndReason() const { return end_reason_; }

 private:
  void Open(int fd, bool owns_descriptor);
  void ReadDataToTheEnd(int fd, int64_t data_offset);
  // Counts `read` of `asked` frames; a short read that the decoder calls an
  // error ends the data there (EndReason) after some audio and before the
  // stated end, and is thrown otherwise.
  void Advance(int64_t read, int64_t asked);

  // A window on a file, read as a whole one (by ReadDataToTheEnd).
  struct DataWindow {
    int fd = -1;
    int64_t start = 0;
    int64_t length = 0;
    int64_t position = 0;
  };
  std::unique_ptr<DataWindow> window_;

  std::string path_;
  int fd_ = -1;  // owned
  bool stream_ = false;
  bool length_unstated_ = false;
  SNDFILE* file_ = nullptr;
  SF_INFO info_{};
  double inverse_scale_ = 0.0;
  int64_t stated_frames_ = -1;
  int64_t frames_read_ = 0;
  std::string end_reason_;
  int raw_bytes_ = 0;  // bytes per sample for ReadChannels; 0: not this format
  bool raw_float_ = false;
  std::vector<unsigned char> raw_buffer_;
};

// An audio file written through an open descriptor (of a PendingFile) in the
// given format; the descriptor stays the caller's. libsndfile hands its
// writes on in pieces of a few kilobytes; a seekable descriptor is written
// through a buffer of its own instead (the same bytes, in calls of about a
// megabyte), which a seek, a read and Close flush.
class AudioWriter {
 public:
  AudioWriter(int fd, const std::string& display_path, const SF_INFO& format);
  ~AudioWriter();
  AudioWriter(const AudioWriter&) = delete;
  AudioWriter& operator=(const AudioWriter&) = delete;

  // Copies the text metadata (title, artist, ...) of `reader` where the format allows.
  void CopyStrings(const AudioReader& reader);

  // Writes `frames` interleaved frames. The samples are scaled in place for
  // integer formats, so the buffer is clobbered.
  void Write(double* interleaved, int64_t frames);
  // Whether WriteChannels can write this file: 16, 24 or 32 bit PCM or 32 bit
  // float in a little-endian RIFF family file (WAV, WAVEX, W64, RF64).
  bool TakesChannels() const { return raw_bytes_ > 0; }
  // Writes `frames` frames from one array per channel: turned into the file's
  // bytes here, in one pass, and handed to libsndfile raw, the bytes its own
  // conversion gives. Integer samples must be whole steps of the format's
  // grid within its ends, as StemStorage::Fit leaves them; float ones are
  // rounded to float as libsndfile rounds them. Answers false, having written
  // nothing, where TakesChannels is false or an integer format's sample is not
  // such a step (not a number, say); the caller then uses Write.
  bool WriteChannels(const double* const* channels, int64_t frames);
  // Finishes the file (headers); throws SplitError when anything failed.
  void Close();

 private:
  struct BufferedOutput;
  // Why writing failed, where the buffer's own writes said; else libsndfile's.
  std::string FailureMessage() const;

  std::string path_;
  std::unique_ptr<BufferedOutput> output_;  // outlives file_
  SNDFILE* file_ = nullptr;
  int channels_ = 0;
  double scale_ = 0.0;
  int raw_bytes_ = 0;  // bytes per sample for WriteChannels; 0: not this format
  bool raw_float_ = false;
  std::vector<unsigned char> raw_buffer_;
};

// Whether libsndfile can write files of this format, rate and channel count.
bool CanWriteFormat(const SF_INFO& info);

}  // namespace split

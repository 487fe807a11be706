// The processing entries of the plug-in core: scratch, unconnected channels, pieces.
#include <gtest/gtest.h>

#include <numeric>

#include "FakePlug.h"
#include "framework/plug/SubnormalFlush.h"

namespace plug::testing {
namespace {

// Counts 1, 2, 3 and so on up to the frame number, so no two samples are equal and a block that is
// shifted, repeated or cut in the wrong place cannot compare equal to its input.
std::vector<double> Ramp(int frames) {
  std::vector<double> v(static_cast<size_t>(frames));
  std::iota(v.begin(), v.end(), 1.0);
  return v;
}

TEST(PlugProcessing, DoubleEntryPassesTheHostArrays) {
  FakePlug plug;
  // The outputs start at -1, a value the ramp never holds, so a sample left unwritten would show.
  std::vector<double> in = Ramp(100), out0(100, -1), out1(100, -1);
  double* inputs[] = {in.data()};
  double* outputs[] = {out0.data(), out1.data()};
  plug.ProcessDouble(inputs, outputs, 100);
  EXPECT_EQ(out0, in);
  // The fake effect copies its input to output 0 and doubles it into output 1; the ramp ends at
  // 100, hence 200.
  EXPECT_EQ(out1[99], 200.0);
  EXPECT_EQ(plug.pieces, std::vector<int>{100});
}

#if PLUG_HAS_SSE_CONTROL
// The effect runs with subnormals flushed whatever mode the host left, and the
// host finds its own mode again after every entry, an empty block's included.
TEST(PlugProcessing, EntriesFlushSubnormalsAndRestoreTheHostsMode) {
  // Reads the control register from inside the block, where the entry's flush mode is in force,
  // then lets the fake effect run as usual.
  struct ModeProbe : FakePlug {
    void ProcessBlock(double** inputs, double** outputs, int frames) override {
      mode = _mm_getcsr();
      FakePlug::ProcessBlock(inputs, outputs, frames);
    }
    unsigned mode = 0;
  } plug;
  const unsigned original = _mm_getcsr();
  // 0x1F80 is the register's default, with every exception masked and rounding to nearest. The
  // other modes each differ from it in what a host might have changed.
  const unsigned host_modes[] = {0x1F80u, 0x1F80u | 0x6000u /* round toward zero */,
                                 0x1F80u | 0x8000u /* FTZ only */, 0x1F80u | 0x8040u /* both */,
                                 0x1F00u /* a trap unmasked */};
  std::vector<double> in(8, 1.0), out0(8), out1(8);
  std::vector<float> fin(8, 1.0f), f0(8), f1(8);
  double* inputs[] = {in.data()};
  double* outputs[] = {out0.data(), out1.data()};
  float* finputs[] = {fin.data()};
  float* foutputs[] = {f0.data(), f1.data()};
  for (const unsigned host : host_modes) {
    for (const int frames : {8, 0}) {
      plug.mode = 0;
      _mm_setcsr(host);
      plug.ProcessDouble(inputs, outputs, frames);
      const unsigned after_double = _mm_getcsr();
      // The first call may have left sticky flags set, so the host's mode is loaded afresh for the
      // float entry.
      _mm_setcsr(host);
      // Saved now because the float call below overwrites the probe's field.
      const unsigned double_mode = plug.mode;
      plug.ProcessFloat(finputs, foutputs, frames, true);
      const unsigned after_float = _mm_getcsr() & ~0x3Fu;  // minus the sticky flags
      // The test's own mode comes back before any expectation runs, so the test library never
      // works with a trap unmasked or an odd rounding mode.
      _mm_setcsr(original);
      // The low six bits only record exceptions that have occurred; arithmetic may set them, and
      // they are no part of the mode to be restored.
      EXPECT_EQ(after_double & ~0x3Fu, host) << std::hex << host;
      EXPECT_EQ(after_float, host) << std::hex << host;
      // An empty block never reaches ProcessBlock, so the probe still holds the 0 set above and
      // there is nothing to compare.
      if (frames > 0) {
        // The flush bits are added to the host's mode, not put in its place: a host rounding
        // toward zero still has that rounding inside the effect.
        EXPECT_EQ(double_mode, host | ScopedSubnormalFlush::kFlushBits) << std::hex << host;
        EXPECT_EQ(plug.mode, host | ScopedSubnormalFlush::kFlushBits) << std::hex << host;
      }
    }
  }
}
#endif

TEST(PlugProcessing, LongBlocksArePiecedToTheScratchSize) {
  FakePlug plug;
  plug.SetBlockSize(16);
  std::vector<double> in = Ramp(40), out0(40), out1(40);
  double* inputs[] = {in.data()};
  double* outputs[] = {out0.data(), out1.data()};
  plug.ProcessDouble(inputs, outputs, 40);
  // 40 frames with a scratch of 16 run as 16 + 16 + 8.
  EXPECT_EQ(plug.pieces, (std::vector<int>{16, 16, 8}));
  // Equality over the whole ramp shows that each piece starts where the last one ended, for
  // reading and for writing.
  EXPECT_EQ(out0, in);

  std::vector<float> fin(40, 0.5f), f0(40), f1(40);
  float* finputs[] = {fin.data()};
  float* foutputs[] = {f0.data(), f1.data()};
  // The list grows with every call, so the double entry's pieces must go before the float entry is
  // checked.
  plug.pieces.clear();
  plug.ProcessFloat(finputs, foutputs, 40, false);
  EXPECT_EQ(plug.pieces, (std::vector<int>{16, 16, 8}));
  EXPECT_EQ(f1[39], 1.0f);
}

TEST(PlugProcessing, HugeBlockSizesAreCappedAndStillProcessed) {
  FakePlug plug;
  plug.SetBlockSize(2147483647);
  // The size is reported back as it was set; only the scratch behind it is capped, which the
  // pieces below show.
  EXPECT_EQ(plug.BlockSize(), 2147483647);
  const int frames = kMaxScratchFrames + 10;
  std::vector<float> in(frames, 0.25f), out0(frames), out1(frames);
  float* inputs[] = {in.data()};
  float* outputs[] = {out0.data(), out1.data()};
  plug.ProcessFloat(inputs, outputs, frames, false);
  EXPECT_EQ(plug.pieces, (std::vector<int>{kMaxScratchFrames, 10}));
  EXPECT_EQ(out1.back(), 0.5f);
}

TEST(PlugProcessing, NullAndUnconnectedChannels) {
  FakePlug plug;
  std::vector<double> in = Ramp(8), out0(8, -1), out1(8, -1);
  double* outputs[] = {out0.data(), out1.data()};
  plug.ProcessDouble(nullptr, outputs, 8);  // no inputs: silence
  EXPECT_EQ(out0, std::vector<double>(8, 0.0));

  double* null_input[] = {nullptr};
  // The call before wrote zeros here, so without the refill this check would pass even if nothing
  // were written.
  std::fill(out1.begin(), out1.end(), -1);
  plug.ProcessDouble(null_input, outputs, 8);
  EXPECT_EQ(out1, std::vector<double>(8, 0.0));

  double* inputs[] = {in.data()};
  // The array pointer is valid this time; the connection flag alone makes the input silent.
  plug.SetInputConnected(0, false);
  plug.ProcessDouble(inputs, outputs, 8);
  EXPECT_EQ(out0, std::vector<double>(8, 0.0));
  plug.SetInputConnected(0, true);

  plug.SetOutputConnected(1, false);
  std::fill(out1.begin(), out1.end(), -1);
  plug.ProcessDouble(inputs, outputs, 8);
  EXPECT_EQ(out0, in);
  EXPECT_EQ(out1, std::vector<double>(8, -1));  // discarded into scratch

  // A null entry for a connected output, and then no output array at all, must still let the
  // effect run; only the piece count below checks these two calls.
  double* one_null[] = {out0.data(), nullptr};
  plug.SetOutputConnected(1, true);
  plug.ProcessDouble(inputs, one_null, 8);
  plug.ProcessDouble(inputs, nullptr, 8);
  plug.SetInputConnected(5, false);  // outside the channels: ignored
  // Six ProcessDouble calls of 8 frames were made above, and each ran as one piece.
  EXPECT_EQ(plug.pieces.size(), 6u);
}

TEST(PlugProcessing, EmptyOrNegativeBlocksDoNothing) {
  FakePlug plug;
  plug.ProcessDouble(nullptr, nullptr, 0);
  plug.ProcessFloat(nullptr, nullptr, -5, true);
  EXPECT_TRUE(plug.pieces.empty());
}

TEST(PlugProcessing, FloatEntryReplacesOrAccumulates) {
  FakePlug plug;
  std::vector<float> in = {1.0f, 2.0f, 3.0f}, out0 = {10, 10, 10}, out1 = {10, 10, 10};
  float* inputs[] = {in.data()};
  float* outputs[] = {out0.data(), out1.data()};
  plug.ProcessFloat(inputs, outputs, 3, true);
  EXPECT_EQ(out0, (std::vector<float>{11, 12, 13}));
  // Output 1 adds the doubled input to what was there: 10 + 2, 10 + 4, 10 + 6.
  EXPECT_EQ(out1, (std::vector<float>{12, 14, 16}));
  plug.ProcessFloat(inputs, outputs, 3, false);
  // The array still held 11, 12, 13, so plain 1, 2, 3 shows that nothing of the old content
  // remains.
  EXPECT_EQ(out0, (std::vector<float>{1, 2, 3}));
}

TEST(PlugProcessing, SameArrayAsInputAndOutput) {
  FakePlug plug;
  std::vector<float> buffer = {1.0f, 2.0f, 3.0f}, out1(3);
  float* inputs[] = {buffer.data()};
  // Output 1 overwrites the input. Both results below hold only if each input sample has been read
  // for both outputs before it is replaced.
  float* outputs[] = {out1.data(), buffer.data()};
  plug.ProcessFloat(inputs, outputs, 3, false);
  EXPECT_EQ(buffer, (std::vector<float>{2, 4, 6}));
  EXPECT_EQ(out1, (std::vector<float>{1, 2, 3}));
}

TEST(PlugProcessing, AFailingBlockLeavesSilence) {
  struct Failing : FakePlug {
    void ProcessBlock(double**, double** outputs, int frames) override {
      // One sample is written before the throw, so the silence expected below also covers output
      // that was already begun.
      outputs[0][0] = 5.0;
      (void)frames;
      throw std::runtime_error("graph error");
    }
  } plug;
  std::vector<double> in(4, 1.0), out0(4, -1), out1(4, -1);
  double* inputs[] = {in.data()};
  double* outputs[] = {out0.data(), out1.data()};
  plug.ProcessDouble(inputs, outputs, 4);
  EXPECT_EQ(out0, std::vector<double>(4, 0.0));
  EXPECT_EQ(out1, std::vector<double>(4, 0.0));
  std::vector<float> f(4, 2.0f);
  float* finputs[] = {f.data()};
  // Input and both outputs share one array, so a stray 5.0 or a clearing of the outputs would show
  // in it.
  float* foutputs[] = {f.data(), f.data()};
  plug.ProcessFloat(finputs, foutputs, 4, true);
  EXPECT_EQ(f, std::vector<float>(4, 2.0f));  // accumulating: nothing added
}

}  // namespace
}  // namespace plug::testing

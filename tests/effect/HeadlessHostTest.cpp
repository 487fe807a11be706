// The headless adapter runs the effect as a host would.
#include <gtest/gtest.h>

#include "BrindleFixture.h"

namespace brindle_test {
namespace {

// Each test wraps a Brindle, or nothing, in a headless host and checks that settings made on the
// host reach the effect and that edits made from the effect's editor side are recorded by the
// host.
TEST(HeadlessHost, OpeningNotifiesEveryParameter) {
  plug::HeadlessHost host(std::make_unique<Brindle>());
  // Changes only the stored value; the gain curve takes it over when the parameters are notified.
  host.Plug().ParameterAt(kSlope)->Set(3.0);  // behind the effect's back
  host.Plug().NotifyAllParameters();
  EXPECT_EQ(host.As<Brindle>()->GainCurve().get_ratio(), 3.0);
  EXPECT_EQ(host.Plug().Host(), &host);
}

TEST(HeadlessHost, RateAndBlockSize) {
  plug::HeadlessHost host(std::make_unique<Brindle>());
  host.SetSampleRate(48000.0);
  EXPECT_EQ(host.As<Brindle>()->TransientEndpoint().get_output_sampling_rate(), 48000);
  host.SetBlockSize(128);
  EXPECT_EQ(host.Plug().BlockSize(), 128);
}

TEST(HeadlessHost, RecordsEditorEdits) {
  plug::HeadlessHost host(std::make_unique<Brindle>());
  host.Plug().SetParameterFromEditor(kSlope, 0.5);
  ASSERT_EQ(host.Edits().size(), 3u);
  EXPECT_EQ(host.Edits()[0].kind, plug::HeadlessHost::Edit::kBegin);
  EXPECT_EQ(host.Edits()[1].kind, plug::HeadlessHost::Edit::kPerform);
  EXPECT_EQ(host.Edits()[1].index, kSlope);
  EXPECT_EQ(host.Edits()[1].normalized, 0.5);
  EXPECT_EQ(host.Edits()[2].kind, plug::HeadlessHost::Edit::kEnd);
  // The mapping is quadratic: 0.5 squared is 0.25, times 9 plus 1 gives 3.25.
  EXPECT_EQ(host.Plug().ParameterAt(kSlope)->CurrentValue(), 0.25 * 9.0 + 1.0);
  host.ClearEdits();
  EXPECT_TRUE(host.Edits().empty());
}

TEST(HeadlessHost, WithoutAPlugDoesNothing) {
  plug::HeadlessHost host(nullptr);
  host.SetSampleRate(48000.0);
  host.SetBlockSize(64);
  // Null buffers are fine here because there is no effect to read them.
  host.Process(nullptr, nullptr, nullptr, 64);
  EXPECT_EQ(host.As<Brindle>(), nullptr);
}

}  // namespace
}  // namespace brindle_test

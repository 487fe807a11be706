/*
 * Parses strings of "inputs-outputs" pairs and checks the resulting list, its maxima and which
 * channel counts it accepts.
 */
#include "framework/plug/ChannelConfig.h"

#include <gtest/gtest.h>

namespace plug {
namespace {

TEST(ChannelConfig, MonoInStereoOut) {
  const ChannelConfig config("1-2");
  EXPECT_EQ(config.MaxInputs(), 1);
  EXPECT_EQ(config.MaxOutputs(), 2);
  struct Case {
    int inputs, outputs;
    bool legal;
  };
  // -1 leaves a side open, but the other side must still occur in a pair: {1, -1} fits "1-2", {2,
  // -1} does not.
  const Case cases[] = {{1, 2, true},  {1, -1, true}, {-1, 2, true}, {-1, -1, true},
                        {2, 2, false}, {1, 1, false}, {0, 2, false}, {2, -1, false},
                        {-1, 1, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(config.LegalIO(c.inputs, c.outputs), c.legal) << c.inputs << "-" << c.outputs;
  }
}

TEST(ChannelConfig, SeveralPairsKeepTheirOrder) {
  const ChannelConfig config("1-1 2-2 1-2");
  ASSERT_EQ(config.Pairs().size(), 3u);
  EXPECT_EQ(config.Pairs()[1].inputs, 2);
  EXPECT_EQ(config.Pairs()[2].outputs, 2);
  EXPECT_EQ(config.MaxInputs(), 2);
  EXPECT_EQ(config.MaxOutputs(), 2);
  EXPECT_TRUE(config.LegalIO(2, 2));
  EXPECT_FALSE(config.LegalIO(2, 1));
}

TEST(ChannelConfig, MalformedTokensAreSkipped) {
  // A missing or non-numeric side drops that token alone, so 1-2 survives.
  const ChannelConfig config("x-1 3 1-2 9-");
  ASSERT_EQ(config.Pairs().size(), 1u);
  EXPECT_EQ(config.MaxInputs(), 1);
  const ChannelConfig none(nullptr);
  EXPECT_TRUE(none.Pairs().empty());
  // With no pairs, even a fully open request is refused.
  EXPECT_FALSE(none.LegalIO(-1, -1));
}

}  // namespace
}  // namespace plug

// The editor exists only once a host asks for it, and its images are decoded once
// per process, however many instances open one.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "effect/BrindleDescription.h"
#include "framework/graphics/IGraphics.h"
#include "framework/graphics/SharedImages.h"
#include "framework/plug/IPlugBase.h"

namespace {

TEST(EditorOnDemand, InstancesDecodeNoImageUntilAnEditorIsAskedForAndThenShareThem) {
  // The counter covers the whole process, so tests that ran earlier may already have raised it.
  // Each check below therefore compares with a count taken inside this test, not with zero.
  const int decodes = plug::SharedImageDecodeCount();
  std::unique_ptr<plug::IPlugBase> first = plug::CreatePlug(kBrindleDescription);
  std::unique_ptr<plug::IPlugBase> second = plug::CreatePlug(kBrindleDescription);
  EXPECT_EQ(plug::SharedImageDecodeCount(), decodes);
  EXPECT_EQ(first->ExistingEditor(), nullptr);
  EXPECT_TRUE(first->HasEditor()) << "hosts are told of the editor before it exists";

  auto* one = dynamic_cast<plug::IGraphics*>(first->Editor());
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(first->Editor(), one) << "made once";
  // An upper bound and not an exact count: images that an earlier test in this process has decoded
  // are shared already and add nothing here.
  EXPECT_LE(plug::SharedImageDecodeCount(), decodes + 2) << "background and knob strip";
  const int after_first = plug::SharedImageDecodeCount();

  auto* two = dynamic_cast<plug::IGraphics*>(second->Editor());
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(plug::SharedImageDecodeCount(), after_first) << "the second editor decodes nothing";
  const plug::PixelBuffer& a = one->RenderAll();
  const plug::PixelBuffer& b = two->RenderAll();
  // Both sizes are asserted first, because the comparison below walks the second buffer for as
  // many pixels as the first one has.
  ASSERT_EQ(a.Width(), b.Width());
  ASSERT_EQ(a.Height(), b.Height());
  EXPECT_TRUE(std::equal(a.Data(), a.Data() + a.Width() * a.Height(), b.Data()));
}

}  // namespace

// Contents/Resources/moduleinfo.json, which some hosts read instead of loading
// the module: every field of every class equals what the loaded module's factory
// answers, in the factory's order.

#include <gtest/gtest.h>

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>
#include <cstdio>
#include <fstream>
#include <string>

#include "tests/vst3/Vst3Fixture.h"

namespace vst3test {
namespace {

using namespace vst3;

using ModuleInfoTest = Vst3ModuleTest;

// The class ID as text: its four words in hexadecimal, whatever the byte order
// the platform stores them in.
std::string WordsText(const char* cid) {
  // Read as unsigned so that bytes from 0x80 up print as two digits.
  const auto* b = reinterpret_cast<const unsigned char*>(cid);
#if BRINDLE_VST3_COM_LAYOUT
  // The COM layout stores the first word byte-reversed, and the second as two 16-bit halves, each
  // reversed. Words F2AEE70D 00DE4F4E lie in memory as 0D E7 AE F2 DE 00 4E 4F, and this order
  // reads them back. The last eight bytes are stored as written.
  const unsigned order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
#else
  const unsigned order[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
#endif
  std::string text;
  char digits[3];
  for (unsigned i : order) {
    std::snprintf(digits, sizeof digits, "%02X", b[i]);
    text += digits;
  }
  return text;
}

TEST_F(ModuleInfoTest, EqualsWhatTheFactoryAnswers) {
  const std::string path = Vst3TestModule::BuiltBundle() + "/Contents/Resources/moduleinfo.json";
  std::ifstream file(path);
  ASSERT_TRUE(file) << path;
  boost::property_tree::ptree info;
  // read_json throws on malformed text; caught here, the failure names the path.
  ASSERT_NO_THROW(boost::property_tree::read_json(file, info)) << path;

  PFactoryInfo factory{};
  ASSERT_EQ(Factory()->getFactoryInfo(&factory), kResultOk);
  // A dot in the key steps down one level, while spaces belong to the name.
  EXPECT_EQ(info.get<std::string>("Factory Info.Vendor"), factory.vendor);
  EXPECT_EQ(info.get<std::string>("Factory Info.URL"), factory.url);
  EXPECT_EQ(info.get<std::string>("Factory Info.E-Mail"), factory.email);
  // The file spells each flag as its own boolean, the factory packs them into one number, so they
  // are compared bit by bit.
  EXPECT_EQ(info.get<bool>("Factory Info.Flags.Unicode"), (factory.flags & kUnicode) != 0);
  EXPECT_EQ(info.get<bool>("Factory Info.Flags.Classes Discardable"),
            (factory.flags & kClassesDiscardable) != 0);
  EXPECT_EQ(info.get<bool>("Factory Info.Flags.Component Non Discardable"),
            (factory.flags & kComponentNonDiscardable) != 0);

  void* object = nullptr;
  ASSERT_EQ(Factory()->queryInterface(IPluginFactory2::iid.data(), &object), kResultOk);
  auto* factory2 = static_cast<IPluginFactory2*>(object);

  EXPECT_EQ(info.get<std::string>("Name"), "Brindle");  // the bundle's name
  const auto& classes = info.get_child("Classes");
  // Stops the test on a mismatch, since the loop below uses the position in the file as the
  // factory's class index.
  ASSERT_EQ(classes.size(), static_cast<size_t>(Factory()->countClasses()));
  int32 index = 0;
  // Elements of a JSON array have empty keys in the tree, so only the second half of each pair is
  // used.
  for (const auto& item : classes) {
    const auto& entry = item.second;
    PClassInfo2 expected{};
    ASSERT_EQ(factory2->getClassInfo2(index, &expected), kResultOk);
    // The file's top-level version is held to that of the first class.
    if (index == 0) {
      EXPECT_EQ(info.get<std::string>("Version"), expected.version);
    }
    EXPECT_EQ(entry.get<std::string>("CID"), WordsText(expected.cid)) << index;
    EXPECT_EQ(entry.get<std::string>("Category"), expected.category);
    EXPECT_EQ(entry.get<std::string>("Name"), expected.name);
    EXPECT_EQ(entry.get<std::string>("Vendor"), expected.vendor);
    EXPECT_EQ(entry.get<std::string>("Version"), expected.version);
    EXPECT_EQ(entry.get<std::string>("SDKVersion"), expected.sdkVersion);
    EXPECT_EQ(entry.get<uint32_t>("Class Flags"), expected.classFlags);
    EXPECT_EQ(entry.get<int32_t>("Cardinality"), expected.cardinality);
    std::string sub_categories;
    for (const auto& sub : entry.get_child("Sub Categories")) {
      // Joins the list the way the factory writes it: "Fx" and "Dynamics" become "Fx|Dynamics",
      // with no bar before the first entry.
      sub_categories += (sub_categories.empty() ? "" : "|") + sub.second.get_value<std::string>();
    }
    EXPECT_EQ(sub_categories, expected.subCategories) << index;
    ++index;
  }
  // Balances the queryInterface above, once the last class has been read.
  factory2->release();
}

}  // namespace
}  // namespace vst3test

// Factory, class information and module exports, as a host reads them at scan time.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "BrindleVersion.h"
#include "tests/vst3/Vst3Fixture.h"

namespace vst3test {
namespace {

using namespace vst3;

using FactoryTest = Vst3ModuleTest;

// Turns the 16 bytes of a class ID into 32 hex digits in the order they lie in memory, two digits
// and a terminator at a time. The cast to unsigned char matters where char is signed: 0xF2 would
// widen to FFFFFFF2 and be cut to "FF".
std::string HexText(const char* bytes) {
  std::string text;
  char digits[3];
  for (int i = 0; i < 16; ++i) {
    std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned char>(bytes[i]));
    text += digits;
  }
  return text;
}

TEST_F(FactoryTest, ExportsTheEntryPointsAndNothingOfTheCore) {
  // InitDll and ExitDll are the Windows names, ModuleEntry and ModuleExit the Linux ones; all must
  // resolve whatever platform runs the test.
  for (const char* name : {"GetPluginFactory", "ModuleEntry", "ModuleExit", "InitDll", "ExitDll"}) {
    EXPECT_NE(module_->Symbol(name), nullptr) << name;
  }
  // The effect's own symbols stay inside the module.
  EXPECT_EQ(module_->Symbol("_ZN4plug10CreatePlugEv"), nullptr);
  // Symbol gives a bare address, so each export is cast to its signature before the call. The
  // fixture has already loaded the module, and both calls must still answer true.
  auto init = reinterpret_cast<bool (*)()>(module_->Symbol("InitDll"));
  auto exit = reinterpret_cast<bool (*)()>(module_->Symbol("ExitDll"));
  EXPECT_TRUE(init());
  EXPECT_TRUE(exit());
}

TEST_F(FactoryTest, HandsOutOneFactoryWithAReferencePerCall) {
  auto get = reinterpret_cast<IPluginFactory* (*)()>(module_->Symbol("GetPluginFactory"));
  IPluginFactory* again = get();
  EXPECT_EQ(again, Factory());
  // Gives back the reference this extra call added; the fixture goes on using the same factory.
  again->release();
}

TEST_F(FactoryTest, AnswersTheFactoryInterfaces) {
  // Every interface must come back at the factory's own address. Each successful query adds a
  // reference, so each pass releases one.
  for (const Uid* iid : {&FUnknown::iid, &IPluginFactory::iid, &IPluginFactory2::iid,
                         &IPluginFactory3::iid}) {
    void* object = nullptr;
    ASSERT_EQ(Factory()->queryInterface(iid->data(), &object), kResultOk);
    EXPECT_EQ(object, Factory());
    static_cast<FUnknown*>(object)->release();
  }
  // Starts as a non-null marker, so the null check below proves that a refused query clears the
  // pointer.
  void* object = reinterpret_cast<void*>(1);
  EXPECT_EQ(Factory()->queryInterface(IComponent::iid.data(), &object), kNoInterface);
  EXPECT_EQ(object, nullptr);
}

TEST_F(FactoryTest, FactoryInfo) {
  PFactoryInfo info;
  // Filled with a non-zero byte, so a field or terminator the factory fails to write shows up
  // instead of passing as zero.
  std::memset(&info, 0x7F, sizeof info);
  ASSERT_EQ(Factory()->getFactoryInfo(&info), kResultOk);
  EXPECT_STREQ(info.vendor, "Dunmarsh");
  EXPECT_GT(std::strlen(info.url), 0u);
  // A length below the field size means the terminator lies inside the field.
  EXPECT_LT(std::strlen(info.url), sizeof info.url);
  EXPECT_GT(std::strlen(info.email), 0u);
  EXPECT_LT(std::strlen(info.email), sizeof info.email);
  EXPECT_EQ(info.flags, 0x10);
  EXPECT_EQ(Factory()->getFactoryInfo(nullptr), kInvalidArgument);
}

// The first class is the first Brindle, as it always was.
TEST_F(FactoryTest, ClassInfoWithTheClassIdBytes) {
  // The number of classes also fixes the first index refused further down, 4. Change both
  // together.
  ASSERT_EQ(Factory()->countClasses(), 4);
  PClassInfo info;
  std::memset(&info, 0x7F, sizeof info);
  ASSERT_EQ(Factory()->getClassInfo(0, &info), kResultOk);
  // Compared as raw bytes: the fifth byte of this ID is 00, where a string comparison would stop.
  EXPECT_EQ(std::memcmp(info.cid, kExpectedClassId, 16), 0);
  // The text form hosts store: the four words in hex, as on every platform.
  EXPECT_EQ(HexText(info.cid), "F2AEE70D00DE4F4E446E736879767030");
  // The largest signed 32-bit number, which in VST3 means any number of instances.
  EXPECT_EQ(info.cardinality, 0x7FFFFFFF);
  EXPECT_STREQ(info.category, "Audio Module Class");
  EXPECT_STREQ(info.name, "Brindle");
}

TEST_F(FactoryTest, ClassInfo2) {
  void* object = nullptr;
  // The extended record is reached only through this query, whose reference is released at the end
  // of the test.
  ASSERT_EQ(Factory()->queryInterface(IPluginFactory2::iid.data(), &object), kResultOk);
  auto* factory2 = static_cast<IPluginFactory2*>(object);
  PClassInfo2 info;
  std::memset(&info, 0x7F, sizeof info);
  ASSERT_EQ(factory2->getClassInfo2(0, &info), kResultOk);
  EXPECT_EQ(std::memcmp(info.cid, kExpectedClassId, 16), 0);
  EXPECT_EQ(info.cardinality, 0x7FFFFFFF);
  EXPECT_STREQ(info.category, "Audio Module Class");
  EXPECT_STREQ(info.name, "Brindle");
  EXPECT_EQ(info.classFlags, 2u);
  EXPECT_STREQ(info.subCategories, "Fx|Dynamics");
  EXPECT_STREQ(info.vendor, "");
  // Taken from the version header, so a new version needs no edit here.
  EXPECT_STREQ(info.version, BRINDLE_VERSION_STRING);
  EXPECT_STREQ(info.sdkVersion, "VST 3.6.0");
  factory2->release();
}

TEST_F(FactoryTest, ClassInfoUnicode) {
  void* object = nullptr;
  ASSERT_EQ(Factory()->queryInterface(IPluginFactory3::iid.data(), &object), kResultOk);
  auto* factory3 = static_cast<IPluginFactory3*>(object);
  PClassInfoW info;
  std::memset(&info, 0x7F, sizeof info);
  ASSERT_EQ(factory3->getClassInfoUnicode(0, &info), kResultOk);
  EXPECT_EQ(std::memcmp(info.cid, kExpectedClassId, 16), 0);
  EXPECT_STREQ(info.category, "Audio Module Class");
  // The text is in 16-bit units, so it is narrowed before comparing. The limit of 64 replaces
  // Narrow's default of 128 and stops the read there if no terminator comes.
  EXPECT_EQ(Narrow(info.name, 64), "Brindle");
  EXPECT_EQ(info.classFlags, 2u);
  EXPECT_STREQ(info.subCategories, "Fx|Dynamics");
  EXPECT_EQ(Narrow(info.vendor, 64), "");
  EXPECT_EQ(Narrow(info.version, 64), BRINDLE_VERSION_STRING);
  EXPECT_EQ(Narrow(info.sdkVersion, 64), "VST 3.6.0");
  factory3->release();
}

TEST_F(FactoryTest, RefusesClassIndexesOutsideTheListAndNullArguments) {
  void* object = nullptr;
  ASSERT_EQ(Factory()->queryInterface(IPluginFactory3::iid.data(), &object), kResultOk);
  auto* factory3 = static_cast<IPluginFactory3*>(object);
  PClassInfo info{};
  PClassInfo2 info2{};
  PClassInfoW infoW{};
  // One below the list, the first index past its four classes, and one far outside. Any failure
  // code will do here.
  for (int32 index : {-1, 4, 1000}) {
    EXPECT_NE(factory3->getClassInfo(index, &info), kResultOk) << index;
    EXPECT_NE(factory3->getClassInfo2(index, &info2), kResultOk) << index;
    EXPECT_NE(factory3->getClassInfoUnicode(index, &infoW), kResultOk) << index;
  }
  // Index 0 is valid, so the null pointer is the only reason to refuse, and the exact code is
  // checked.
  EXPECT_EQ(factory3->getClassInfo(0, nullptr), kInvalidArgument);
  EXPECT_EQ(factory3->getClassInfo2(0, nullptr), kInvalidArgument);
  EXPECT_EQ(factory3->getClassInfoUnicode(0, nullptr), kInvalidArgument);
  factory3->release();
}

TEST_F(FactoryTest, CreatesInstancesOfItsClassesOnly) {
  const char* cid = reinterpret_cast<const char*>(kExpectedClassId);
  // One class ID serves the component, controller and processor interfaces, so a host may ask for
  // any of them first.
  for (const Uid* iid : {&IComponent::iid, &FUnknown::iid, &IEditController::iid,
                         &IAudioProcessor::iid}) {
    void* object = nullptr;
    ASSERT_EQ(Factory()->createInstance(cid, iid->data(), &object), kResultOk);
    ASSERT_NE(object, nullptr);
    // The caller holds exactly one reference.
    auto* unknown = static_cast<FUnknown*>(object);
    // The counts prove what createInstance handed over: addRef answers 2, so one reference was
    // held before it. The two releases then go to 1 and to 0, which leaves no instance behind when
    // the module is unloaded.
    EXPECT_EQ(unknown->addRef(), 2u);
    EXPECT_EQ(unknown->release(), 1u);
    EXPECT_EQ(unknown->release(), 0u);
  }
  uint8_t other[16];
  std::memcpy(other, kExpectedClassId, 16);
  // Flipping the lowest bit turns 0xF2 into 0xF3, an ID no class has.
  other[0] ^= 1;  // (the last byte tells the module's classes apart)
  void* object = reinterpret_cast<void*>(1);
  EXPECT_NE(Factory()->createInstance(reinterpret_cast<const char*>(other),
                                      IComponent::iid.data(), &object),
            kResultOk);
  EXPECT_EQ(object, nullptr);
  // The call before left null here, so the marker is set again; otherwise the next null check
  // would prove nothing.
  object = reinterpret_cast<void*>(1);
  // The class is known but does not offer this interface, so the answer must be kNoInterface
  // exactly.
  EXPECT_EQ(Factory()->createInstance(cid, IPlugView::iid.data(), &object), kNoInterface);
  EXPECT_EQ(object, nullptr);
  // Each of these calls has one null argument and two valid ones, so every argument is checked on
  // its own.
  EXPECT_EQ(Factory()->createInstance(nullptr, IComponent::iid.data(), &object),
            kInvalidArgument);
  EXPECT_EQ(Factory()->createInstance(cid, nullptr, &object), kInvalidArgument);
  EXPECT_EQ(Factory()->createInstance(cid, IComponent::iid.data(), nullptr), kInvalidArgument);
}

}  // namespace
}  // namespace vst3test

// The VST3 module as a Windows host sees it: the COM result codes, interface IDs
// and the class ID in COM byte order, compared as raw bytes the way hosts do, and
// the "HWND" view.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "effect/editor/EditorLayout.h"
#include "tests/vst3/Vst3Fixture.h"

namespace vst3test {
namespace {

using namespace vst3;

// 0D E7 AE F2 DE 00 4E 4F, then "Dnsh", then 79 76 70 30.
constexpr uint8_t kWindowsClassId[16] = {0x0D, 0xE7, 0xAE, 0xF2, 0xDE, 0x00, 0x4E, 0x4F,
                                         'D',  'n',  's',  'h',  0x79, 0x76, 0x70, 0x30};

// One row ties an interface's ID as the module holds it to the sixteen bytes a Windows host would
// pass; the name only labels a failure message.
struct WindowsIid {
  const char* name;
  // A pointer rather than a copy, so filling the table reads nothing from the Uid and does not
  // depend on it being initialised first.
  const Uid* iid;
  // COM order stores the first three GUID fields little-endian and the last eight bytes as
  // written: DB 8D 88 22, 6E 15, AE 45 is 22888DDB-156E-45AE.
  uint8_t bytes[16];
};

// Rows are also picked by position: AnswersQueriesMadeWithComOrderedBytes takes row 2 as
// IPluginFactory and row 5 as IComponent, so a new row belongs at the end.
const WindowsIid kWindowsIids[] = {
    {"FUnknown", &FUnknown::iid,
     {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}},
    {"IPluginBase", &IPluginBase::iid,
     {0xDB, 0x8D, 0x88, 0x22, 0x6E, 0x15, 0xAE, 0x45, 0x83, 0x58, 0xB3, 0x48, 0x08, 0x19, 0x06, 0x25}},
    {"IPluginFactory", &IPluginFactory::iid,
     {0x1C, 0x81, 0x4D, 0x7A, 0x11, 0x52, 0x1F, 0x4A, 0xAE, 0xD9, 0xD2, 0xEE, 0x0B, 0x43, 0xBF, 0x9F}},
    {"IPluginFactory2", &IPluginFactory2::iid,
     {0x50, 0xB6, 0x07, 0x00, 0x4B, 0xF2, 0x0B, 0x4C, 0xA4, 0x64, 0xED, 0xB9, 0xF0, 0x0B, 0x2A, 0xBB}},
    {"IPluginFactory3", &IPluginFactory3::iid,
     {0xAB, 0xA2, 0x55, 0x45, 0x23, 0xC1, 0x57, 0x4E, 0x9B, 0x12, 0x29, 0x10, 0x36, 0x87, 0x89, 0x31}},
    {"IComponent", &IComponent::iid,
     {0x31, 0xFF, 0x31, 0xE8, 0xD5, 0xF2, 0x01, 0x43, 0x92, 0x8E, 0xBB, 0xEE, 0x25, 0x69, 0x78, 0x02}},
    {"IAudioProcessor", &IAudioProcessor::iid,
     {0x99, 0x3F, 0x04, 0x42, 0xDA, 0xB7, 0x3C, 0x45, 0xA5, 0x69, 0xE7, 0x9D, 0x9A, 0xAE, 0xC3, 0x3D}},
    {"IEditController", &IEditController::iid,
     {0xE3, 0xBB, 0xD7, 0xDC, 0x42, 0x77, 0x8D, 0x44, 0xA8, 0x74, 0xAA, 0xCC, 0x97, 0x9C, 0x75, 0x9E}},
    {"IUnitInfo", &IUnitInfo::iid,
     {0xB5, 0xD6, 0x4B, 0x3D, 0x3A, 0x91, 0xD2, 0x4F, 0xA8, 0x86, 0xE7, 0x68, 0xA5, 0xEB, 0x92, 0xC1}},
    {"IBStream", &IBStream::iid,
     {0xA2, 0x6E, 0xBF, 0xC3, 0x99, 0x30, 0x52, 0x47, 0x9B, 0x6B, 0xF9, 0x90, 0x1E, 0xE3, 0x3E, 0x9B}},
    {"IComponentHandler", &IComponentHandler::iid,
     {0xA3, 0xBE, 0xA0, 0x93, 0xD0, 0x0B, 0xDB, 0x45, 0x8E, 0x89, 0x0B, 0x0C, 0xC1, 0xE4, 0x6A, 0xC6}},
    {"IPlugFrame", &IPlugFrame::iid,
     {0x01, 0xAF, 0x7F, 0x36, 0xA9, 0xAF, 0x93, 0x46, 0x8D, 0x4D, 0xA2, 0xA0, 0xED, 0x08, 0x82, 0xA3}},
};

TEST(Vst3WindowsAbi, ResultCodesAreTheComSet) {
  EXPECT_EQ(static_cast<uint32_t>(kResultOk), 0u);
  EXPECT_EQ(static_cast<uint32_t>(kResultTrue), 0u);
  EXPECT_EQ(static_cast<uint32_t>(kResultFalse), 1u);
  // From here on the codes have the top bit set and would be negative as signed 32-bit values; the
  // cast lets them be compared with the usual hex spelling.
  EXPECT_EQ(static_cast<uint32_t>(kNotImplemented), 0x80004001u);
  EXPECT_EQ(static_cast<uint32_t>(kNoInterface), 0x80004002u);
  EXPECT_EQ(static_cast<uint32_t>(kInvalidArgument), 0x80070057u);
  EXPECT_EQ(static_cast<uint32_t>(kInternalError), 0x80004005u);
}

TEST(Vst3WindowsAbi, InterfaceIdsAreInComByteOrder) {
  for (const WindowsIid& known : kWindowsIids) {
    // The stored bytes and the Matches lookup are checked separately, and with EXPECT, so one
    // wrong row does not hide the rows after it.
    EXPECT_EQ(std::memcmp(known.iid->bytes, known.bytes, 16), 0) << known.name;
    EXPECT_TRUE(known.iid->Matches(known.bytes)) << known.name;
  }
}

using Vst3WindowsModule = Vst3ModuleTest;

TEST_F(Vst3WindowsModule, PublishesEveryClassIdInComOrder) {
  PClassInfo info;
  // Filled with a byte that the expected ID does not contain, so a cid left unwritten by
  // getClassInfo cannot pass.
  std::memset(&info, 0x7F, sizeof info);
  ASSERT_EQ(Factory()->getClassInfo(0, &info), 0);
  EXPECT_EQ(std::memcmp(info.cid, kWindowsClassId, 16), 0);
  // The classes' IDs differ in their last word only: 'yvp0' .. 'yvp3'.
  const char* const expected[] = {"\x0D\xE7\xAE\xF2\xDE\x00\x4E\x4F" "Dnsh" "yvp0",
                                  "\x0D\xE7\xAE\xF2\xDE\x00\x4E\x4F" "Dnsh" "yvp1",
                                  "\x0D\xE7\xAE\xF2\xDE\x00\x4E\x4F" "Dnsh" "yvp2",
                                  "\x0D\xE7\xAE\xF2\xDE\x00\x4E\x4F" "Dnsh" "yvp3"};
  // An ASSERT, because the loop below indexes four expected IDs and the module's own class table.
  ASSERT_EQ(Factory()->countClasses(), 4);
  for (int32 i = 0; i < 4; ++i) {
    ASSERT_EQ(Factory()->getClassInfo(i, &info), 0) << i;
    // Compared with memcmp because the sixth byte is zero, where a string comparison would stop.
    // The literals are split after \x4F because the D that follows is a hex digit and would join
    // the escape.
    EXPECT_EQ(std::memcmp(info.cid, expected[i], 16), 0) << i;
    EXPECT_EQ(std::memcmp(info.cid, ModuleClasses()[static_cast<size_t>(i)].ClassId().bytes, 16), 0) << i;
  }
}

TEST_F(Vst3WindowsModule, AnswersQueriesMadeWithComOrderedBytes) {
  // A host passes the bytes of its own IID declarations, not ours.
  const uint8_t* factory_iid = kWindowsIids[2].bytes;
  void* object = nullptr;
  ASSERT_EQ(Factory()->queryInterface(reinterpret_cast<const char*>(factory_iid), &object), 0);
  // The same pointer must come back, not a second object; the reference gained by the query is
  // then released.
  EXPECT_EQ(object, Factory());
  static_cast<FUnknown*>(object)->release();

  const uint8_t* component_iid = kWindowsIids[5].bytes;
  // A non-null marker, so that the null check after the refused query proves the call cleared the
  // pointer.
  object = reinterpret_cast<void*>(1);
  EXPECT_EQ(static_cast<uint32_t>(Factory()->queryInterface(
                reinterpret_cast<const char*>(component_iid), &object)),
            0x80004002u);
  EXPECT_EQ(object, nullptr);

  // The interface the factory just refused for itself is asked of a new instance: class ID first,
  // then interface ID.
  ASSERT_EQ(Factory()->createInstance(reinterpret_cast<const char*>(kWindowsClassId),
                                      reinterpret_cast<const char*>(component_iid), &object),
            0);
  ASSERT_NE(object, nullptr);
  static_cast<FUnknown*>(object)->release();

  // The Linux byte order names no class here.
  const uint8_t linux_order[16] = {0xF2, 0xAE, 0xE7, 0x0D, 0x00, 0xDE, 0x4F, 0x4E,
                                   'D',  'n',  's',  'h',  0x79, 0x76, 0x70, 0x30};
  // The array above reverses the first three fields (0D E7 AE F2 becomes F2 AE E7 0D) and keeps
  // the last eight bytes. The marker is set again to show that a failed creation clears the
  // pointer too.
  object = reinterpret_cast<void*>(1);
  EXPECT_NE(Factory()->createInstance(reinterpret_cast<const char*>(linux_order),
                                      reinterpret_cast<const char*>(component_iid), &object),
            0);
  EXPECT_EQ(object, nullptr);
}

using Vst3WindowsEffect = Vst3EffectTest;

TEST_F(Vst3WindowsEffect, AnswersOkFalseAndNotImplementedAsComCodes) {
  EXPECT_EQ(static_cast<uint32_t>(effect_->processor->setProcessing(1)), 0x80004001u);
  EXPECT_EQ(static_cast<uint32_t>(effect_->processor->canProcessSampleSize(0)), 0u);
  EXPECT_EQ(static_cast<uint32_t>(effect_->processor->canProcessSampleSize(1)), 0u);
  // Sizes 0 and 1 are VST3's 32 and 64 bit samples; 7 is neither, and gets the plain "false" code
  // rather than an error.
  EXPECT_EQ(static_cast<uint32_t>(effect_->processor->canProcessSampleSize(7)), 1u);
  SpeakerArrangement stereo = 0x3;
  SpeakerArrangement mono = 0x80000;
  // Inputs come first, then outputs: stereo into stereo is declined with 1, while mono into stereo
  // is accepted with 0.
  EXPECT_EQ(static_cast<uint32_t>(effect_->processor->setBusArrangements(&stereo, 1, &stereo, 1)),
            1u);
  EXPECT_EQ(static_cast<uint32_t>(effect_->processor->setBusArrangements(&mono, 1, &stereo, 1)),
            0u);
}

TEST_F(Vst3WindowsEffect, ViewSupportsHwndOnly) {
  IPlugView* view = effect_->controller->createView("editor");
  ASSERT_NE(view, nullptr);
  // Zero is kResultTrue, so 0 means supported and 1 means not.
  EXPECT_EQ(view->isPlatformTypeSupported("HWND"), 0);
  EXPECT_EQ(view->isPlatformTypeSupported("X11EmbedWindowID"), 1);
  EXPECT_EQ(view->isPlatformTypeSupported("NSView"), 1);
  ViewRect rect{};
  ASSERT_EQ(view->getSize(&rect), 0);
  // Measured as differences, so the size holds wherever the view puts its origin.
  EXPECT_EQ(rect.right - rect.left, 849);
  EXPECT_EQ(rect.bottom - rect.top, 155 + brindle_editor::kLiveDisplayHeight) << "the knob area, the display under it";
  view->release();
}

}  // namespace
}  // namespace vst3test

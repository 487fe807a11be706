// One object answers as component, processor, controller and unit information,
// with one reference count and balanced references on the host's objects.

#include <gtest/gtest.h>

#include "tests/vst3/Vst3Fixture.h"

namespace vst3test {
namespace {

using namespace vst3;

using InterfaceTest = Vst3ModuleTest;

// Checks that the interfaces of one instance behave as a single object: each is reachable from the
// others, they share one reference count, and their function tables have the order hosts expect.
// Later tests follow the references the effect takes on the host context and the component handler
// through initialise, replacement, terminate and release. The host objects count their own
// references, starting at one, so a return to one shows that the effect gave back all it took.
// They are declared before the effect so that they outlive it.
const Uid* const kAnswered[] = {&FUnknown::iid,       &IPluginBase::iid,     &IComponent::iid,
                                &IAudioProcessor::iid, &IEditController::iid, &IUnitInfo::iid};

TEST_F(InterfaceTest, EveryInterfaceFromEveryInterface) {
  Vst3TestEffect effect(Factory());
  ASSERT_TRUE(effect.Valid());
  FUnknown* starts[] = {effect.component, effect.processor, effect.controller, effect.units};
  void* identity = nullptr;
  // Asking for FUnknown gives the pointer that identifies the object; the loop compares the shared
  // bases against it.
  ASSERT_EQ(effect.component->queryInterface(FUnknown::iid.data(), &identity), kResultOk);
  for (FUnknown* start : starts) {
    for (const Uid* iid : kAnswered) {
      void* object = nullptr;
      ASSERT_EQ(start->queryInterface(iid->data(), &object), kResultOk);
      ASSERT_NE(object, nullptr);
      // Comparing addresses is enough, since kAnswered holds pointers to these same id objects.
      if (iid == &FUnknown::iid || iid == &IPluginBase::iid) {
        EXPECT_EQ(object, identity);  // one fixed pointer for the shared bases
      }
      // Every successful query added a reference, so each pass must drop one to keep the count
      // level.
      static_cast<FUnknown*>(object)->release();
    }
  }
  static_cast<FUnknown*>(identity)->release();
}

TEST_F(InterfaceTest, UnknownInterfacesAnswerNoInterfaceAndNull) {
  Vst3TestEffect effect(Factory());
  ASSERT_TRUE(effect.Valid());
  // IConnectionPoint and IEditController2: not offered by this single component.
  const Uid others[] = {MakeUid(0x70A4156F, 0x6E6E4026, 0x989148BF, 0xAA60D8D1),
                        MakeUid(0x7F4EFE59, 0xF3204967, 0xAC27A3AE, 0xAFB63038),
                        IPluginFactory::iid, IPlugView::iid};
  for (const Uid& iid : others) {
    // Starts non-null so that the check below can tell a cleared pointer from an untouched one.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(effect.component->queryInterface(iid.data(), &object), kNoInterface);
    EXPECT_EQ(object, nullptr);
  }
  EXPECT_EQ(effect.component->queryInterface(IComponent::iid.data(), nullptr), kInvalidArgument);
  void* object = reinterpret_cast<void*>(1);
  // Even with a null interface id the output is cleared, so a caller that ignores the result finds
  // null.
  EXPECT_EQ(effect.component->queryInterface(nullptr, &object), kInvalidArgument);
  EXPECT_EQ(object, nullptr);
}

TEST_F(InterfaceTest, QueriesAddAReferenceToTheOneCount) {
  Vst3TestEffect effect(Factory());
  ASSERT_TRUE(effect.Valid());
  // The fixture holds four references: the component and three queried ones.
  EXPECT_EQ(effect.component->addRef(), 5u);
  // Releasing through the controller undoes the addRef made through the component, which works
  // only if both use the same count.
  EXPECT_EQ(effect.controller->release(), 4u);
  void* object = nullptr;
  ASSERT_EQ(effect.processor->queryInterface(IEditController::iid.data(), &object), kResultOk);
  // The query above raised the count from 4 to 5, so this makes 6. The two releases that follow
  // bring it back to the four references the effect object will release itself.
  EXPECT_EQ(effect.units->addRef(), 6u);
  effect.units->release();
  static_cast<FUnknown*>(object)->release();
}

TEST_F(InterfaceTest, SharedSlotsSitWhereHostsCallThem) {
  Vst3TestEffect effect(Factory());
  ASSERT_TRUE(effect.Valid());
  // Calls by slot index, the way a host that never saw our declarations calls them.
  using CountFunction = int32 (*)(void*);
  using BusCountFunction = int32 (*)(void*, int32, int32);
  // The first word of each interface pointer leads to its function table. The object is then
  // passed as an explicit first argument, where a member call would pass it as this.
  void** controller_table = *reinterpret_cast<void***>(effect.controller);
  void** component_table = *reinterpret_cast<void***>(effect.component);
  void** units_table = *reinterpret_cast<void***>(effect.units);
  // Slots 0 to 2 belong to FUnknown and 3 and 4 to IPluginBase. The controller's own functions
  // start at 5, which puts the parameter count at 8; the bus count is at 7 in the component's
  // table. Unit information derives straight from FUnknown, so its first function is at 3.
  EXPECT_EQ(reinterpret_cast<CountFunction>(controller_table[8])(effect.controller), 10);
  EXPECT_EQ(reinterpret_cast<BusCountFunction>(component_table[7])(effect.component, kAudio,
                                                                   kOutput),
            1);
  EXPECT_EQ(reinterpret_cast<CountFunction>(units_table[3])(effect.units), 1);
}

TEST_F(InterfaceTest, InitialiseTwiceAndTerminateTwiceWithTheHostContext) {
  TestHostApplication host;
  {
    Vst3TestEffect effect(Factory());
    ASSERT_TRUE(effect.Valid());
    ASSERT_EQ(effect.component->initialize(&host), kResultOk);
    EXPECT_EQ(effect.controller->initialize(&host), kResultOk);  // the second is a no-op
    // Both initialise calls succeeded, yet the host was asked for its name once, so the second did
    // not repeat the work.
    EXPECT_EQ(host.NameQueries(), 1);
    // One reference is the host's own and the effect holds at least one more; the exact number is
    // left open.
    EXPECT_GE(host.References(), 2);
    // Terminates are counted against initialises: after two of the latter, the first terminate
    // must not let go of the host.
    EXPECT_EQ(effect.controller->terminate(), kResultOk);
    EXPECT_GE(host.References(), 2);  // still in use until the last terminate
    EXPECT_EQ(effect.component->terminate(), kResultOk);
    EXPECT_EQ(host.References(), 1);
    EXPECT_EQ(effect.component->terminate(), kResultOk);  // a surplus one changes nothing
  }
  EXPECT_EQ(host.References(), 1);
}

TEST_F(InterfaceTest, ComponentHandlerReferencesAreGivenBack) {
  RecordingComponentHandler first;
  RecordingComponentHandler second;
  TestHostApplication host;
  {
    Vst3TestEffect effect(Factory());
    ASSERT_TRUE(effect.Valid());
    effect.Initialize(&host);
    EXPECT_EQ(effect.controller->setComponentHandler(&first), kResultOk);
    EXPECT_EQ(first.References(), 2);
    // Setting the same handler again must leave the count at 2: its own reference and one held by
    // the effect.
    EXPECT_EQ(effect.controller->setComponentHandler(&first), kResultOk);
    EXPECT_EQ(first.References(), 2);
    // Replacing the handler releases the old one at once, without waiting for terminate.
    EXPECT_EQ(effect.controller->setComponentHandler(&second), kResultOk);
    EXPECT_EQ(first.References(), 1);
    EXPECT_EQ(second.References(), 2);
  }
  // The fixture's teardown clears the handler, terminates and releases.
  EXPECT_EQ(second.References(), 1);
  EXPECT_EQ(host.References(), 1);
}

TEST_F(InterfaceTest, ReleasingWithoutTerminateGivesBackEverything) {
  RecordingComponentHandler handler;
  TestHostApplication host;
  void* object = nullptr;
  // Creates the instance directly, because Vst3TestEffect would clear the handler and terminate on
  // its own.
  ASSERT_EQ(Factory()->createInstance(reinterpret_cast<const char*>(kExpectedClassId),
                                      IEditController::iid.data(), &object),
            kResultOk);
  auto* controller = static_cast<IEditController*>(object);
  controller->initialize(&host);
  controller->setComponentHandler(&handler);
  // Zero means the object was destroyed, so its destruction alone has to return the handler and
  // host references.
  EXPECT_EQ(controller->release(), 0u);
  EXPECT_EQ(handler.References(), 1);
  EXPECT_EQ(host.References(), 1);
}

TEST_F(InterfaceTest, ControllerClassAndIoQueriesAreNotImplemented) {
  Vst3TestEffect effect(Factory());
  ASSERT_TRUE(effect.Valid());
  char cid[16] = {};
  // Hosts take a failure here to mean that the controller is to be queried from the component
  // itself.
  EXPECT_EQ(effect.component->getControllerClassId(cid), kNotImplemented);
  EXPECT_EQ(effect.component->setIoMode(kAdvanced), kNotImplemented);
  RoutingInfo in{}, out{};
  EXPECT_EQ(effect.component->getRoutingInfo(&in, &out), kNotImplemented);
  EXPECT_EQ(effect.controller->createView("something else"), nullptr);
  EXPECT_EQ(effect.controller->createView(nullptr), nullptr);
}

}  // namespace
}  // namespace vst3test

// What a host reads of each class the module offers, against the plug-in's
// description: the factory's class entries, the buses and the arrangements they
// take, the parameters with their conversions and list texts, the presets.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tests/vst3/Vst3Fixture.h"

namespace vst3test {
namespace {

using namespace vst3;

using ClassDescriptionTest = Vst3ClassTest;

// Finds the position of a class by its description, or -1 if it is not in the list. The result
// serves as an index into the factory, which holds only because the factory lists its classes in
// the same order; ModuleClassesTest checks that.
int ClassIndex(const Vst3Class& wanted) {
  for (size_t i = 0; i < ModuleClasses().size(); ++i) {
    if (ModuleClasses()[i].description == wanted.description) return static_cast<int>(i);
  }
  return -1;
}

// Joins the three parts with dots and without padding, so major 1, minor 2 and patch 10 read
// "1.2.10".
std::string VersionText(const plug::PluginDescription& description) {
  return std::to_string(plug::VersionMajor(description.version)) + "." +
         std::to_string(plug::VersionMinor(description.version)) + "." +
         std::to_string(plug::VersionPatch(description.version));
}

// Looks at the module as a whole and not at one class, so it loads the bundle itself instead of
// using the parameterised fixture.
TEST(ModuleClassesTest, TheFactoryListsEveryPlugInOfTheModuleInItsOrder) {
  Vst3TestModule module(Vst3TestModule::BuiltBundle());
  ASSERT_TRUE(module.Loaded()) << module.Error();
  ASSERT_EQ(module.Factory()->countClasses(), static_cast<int32>(ModuleClasses().size()));
  for (int32 i = 0; i < module.Factory()->countClasses(); ++i) {
    PClassInfo info{};
    ASSERT_EQ(module.Factory()->getClassInfo(i, &info), kResultOk) << i;
    // Class ids are 16 raw bytes that may contain zeros, so they are compared as memory and not as
    // text.
    EXPECT_EQ(std::memcmp(info.cid, ModuleClasses()[static_cast<size_t>(i)].ClassId().bytes, 16), 0)
        << i;
  }
}

TEST_P(ClassDescriptionTest, TheFactorysEntriesNameTheClass) {
  const int32 index = ClassIndex(Class());
  // Stops here if the class was not found, before -1 is used as a factory index.
  ASSERT_GE(index, 0);
  const std::string name = Description().effect_name;
  PClassInfo info;
  // Filling the entry with 0x7F makes an unwritten field visible: an untouched cardinality would
  // read 0x7F7F7F7F and not 0x7FFFFFFF, and a text without its terminator would run on into the
  // filler.
  std::memset(&info, 0x7F, sizeof info);
  ASSERT_EQ(Factory()->getClassInfo(index, &info), kResultOk);
  EXPECT_EQ(std::memcmp(info.cid, Class().ClassId().bytes, 16), 0);
  EXPECT_EQ(info.cardinality, 0x7FFFFFFF);
  EXPECT_STREQ(info.category, "Audio Module Class");
  EXPECT_EQ(info.name, name);

  void* object = nullptr;
  // The newer entry formats are reached through the factory's third interface. The query adds a
  // reference, which the release at the end of the test gives back.
  ASSERT_EQ(Factory()->queryInterface(IPluginFactory3::iid.data(), &object), kResultOk);
  auto* factory3 = static_cast<IPluginFactory3*>(object);
  PClassInfo2 info2;
  std::memset(&info2, 0x7F, sizeof info2);
  ASSERT_EQ(factory3->getClassInfo2(index, &info2), kResultOk);
  EXPECT_EQ(std::memcmp(info2.cid, Class().ClassId().bytes, 16), 0);
  EXPECT_EQ(info2.name, name);
  EXPECT_EQ(info2.classFlags, 2u);
  EXPECT_STREQ(info2.subCategories, Description().identity.vst3_subcategories);
  EXPECT_STREQ(info2.vendor, "");
  EXPECT_EQ(info2.version, VersionText(Description()));
  EXPECT_STREQ(info2.sdkVersion, "VST 3.6.0");
  PClassInfoW infoW;
  std::memset(&infoW, 0x7F, sizeof infoW);
  ASSERT_EQ(factory3->getClassInfoUnicode(index, &infoW), kResultOk);
  EXPECT_EQ(std::memcmp(infoW.cid, Class().ClassId().bytes, 16), 0);
  // The Unicode entry must say the same as the plain one, so its wide texts are narrowed and held
  // against the same strings.
  EXPECT_EQ(Narrow(infoW.name, 64), name);
  EXPECT_STREQ(infoW.subCategories, Description().identity.vst3_subcategories);
  EXPECT_EQ(Narrow(infoW.version, 64), VersionText(Description()));
  factory3->release();
}

TEST_P(ClassDescriptionTest, BusesFollowTheDescription) {
  IComponent* component = effect_->component;
  EXPECT_EQ(component->getBusCount(kEvent, kInput), 0);
  EXPECT_EQ(component->getBusCount(kEvent, kOutput), 0);
  for (BusDirection dir : {kInput, kOutput}) {
    // The loop body serves both directions; only the table it is compared with changes.
    const plug::Table<plug::BusDescription> buses =
        dir == kInput ? Description().inputs : Description().outputs;
    ASSERT_EQ(component->getBusCount(kAudio, dir), buses.size()) << dir;
    for (int32 b = 0; b < buses.size(); ++b) {
      const plug::BusDescription& expected = buses[b];
      const bool main = expected.role == plug::BusRole::kMain;
      BusInfo info{};
      ASSERT_EQ(component->getBusInfo(kAudio, dir, b, &info), kResultOk);
      EXPECT_EQ(info.mediaType, kAudio);
      EXPECT_EQ(info.direction, dir);
      EXPECT_EQ(info.channelCount, expected.channels.size()) << expected.name;
      EXPECT_EQ(Narrow(info.name), expected.name);
      EXPECT_EQ(info.busType, main ? kMain : kAux) << expected.name;
      // Hosts switch the main buses on by themselves; an auxiliary one when asked.
      EXPECT_EQ(info.flags, main ? static_cast<uint32>(kDefaultActive) : 0u) << expected.name;
      SpeakerArrangement arrangement = 0xDEAD;
      ASSERT_EQ(effect_->processor->getBusArrangement(dir, b, &arrangement), kResultOk);
      // One channel means mono and anything else is taken as stereo, so a description with a wider
      // bus would need another case here.
      EXPECT_EQ(arrangement, expected.channels.size() == 1 ? speaker::kMono : speaker::kStereo)
          << expected.name;
    }
    BusInfo info{};
    // Valid indexes run from 0 to size - 1, so the size itself is the first one that must be
    // refused.
    EXPECT_EQ(component->getBusInfo(kAudio, dir, buses.size(), &info), kInvalidArgument);
    EXPECT_EQ(component->activateBus(kAudio, dir, buses.size(), 1), kInvalidArgument);
    // Each bus can be switched off and on again, main or auxiliary, and the loop leaves them all
    // on.
    for (int32 b = 0; b < buses.size(); ++b) {
      EXPECT_EQ(component->activateBus(kAudio, dir, b, 0), kResultOk);
      EXPECT_EQ(component->activateBus(kAudio, dir, b, 1), kResultOk);
    }
  }
}

// Gives a width that differs from the one passed in: mono becomes stereo, and anything else
// becomes mono.
SpeakerArrangement Other(SpeakerArrangement arrangement) {
  return arrangement == speaker::kMono ? speaker::kStereo : speaker::kMono;
}

TEST_P(ClassDescriptionTest, TakesItsOwnArrangementAndRefusesEveryOther) {
  // Read from the effect before any request is made, so these serve both as the request that must
  // succeed and as the layout that must remain after each refusal.
  const std::vector<SpeakerArrangement> ins = {Arrangements(kInput)};
  const std::vector<SpeakerArrangement> outs = {Arrangements(kOutput)};
  struct Request {
    const char* what;
    std::vector<SpeakerArrangement> inputs;
    std::vector<SpeakerArrangement> outputs;
    tresult answer;
  };
  // The shorter requests leave out the first bus, so with a single bus that side becomes empty and
  // is sent as a null pointer with a count of 0.
  std::vector<Request> requests = {{"its own", ins, outs, kResultTrue},
                                   {"an input bus fewer", {ins.begin() + 1, ins.end()}, outs, kResultFalse},
                                   {"an output bus fewer", ins, {outs.begin() + 1, outs.end()}, kResultFalse}};
  std::vector<SpeakerArrangement> more = outs;
  // All the buses the effect has are still right here, so only the number of buses can be the
  // reason for the refusal.
  more.push_back(speaker::kStereo);
  requests.push_back({"an output bus more", ins, more, kResultFalse});
  // One bus is changed at a time, so an effect that checks only its first bus would be caught. One
  // input and one output bus give seven requests: the four above, one for the input and two for
  // the output.
  for (size_t b = 0; b < ins.size(); ++b) {
    std::vector<SpeakerArrangement> changed = ins;
    changed[b] = Other(changed[b]);
    requests.push_back({"another input width", changed, outs, kResultFalse});
  }
  for (size_t b = 0; b < outs.size(); ++b) {
    std::vector<SpeakerArrangement> changed = outs;
    changed[b] = Other(changed[b]);
    requests.push_back({"another output width", ins, changed, kResultFalse});
    // Overwrites the same entry of the copy again, so the other buses still have their proper
    // widths. The request made before holds its own copy.
    changed[b] = speaker::kEmpty;
    requests.push_back({"an empty output bus", ins, changed, kResultFalse});
  }
  for (Request& request : requests) {
    EXPECT_EQ(effect_->processor->setBusArrangements(
                  request.inputs.empty() ? nullptr : request.inputs.data(),
                  static_cast<int32>(request.inputs.size()),
                  request.outputs.empty() ? nullptr : request.outputs.data(),
                  static_cast<int32>(request.outputs.size())),
              request.answer)
        << request.what;
    // Whatever the answer, the buses keep the description's layout.
    EXPECT_EQ(Arrangements(kInput), ins) << request.what;
    EXPECT_EQ(Arrangements(kOutput), outs) << request.what;
  }
}

// The parameters after Preset and Bypass, as the description has them.
TEST_P(ClassDescriptionTest, ParametersFollowTheDescription) {
  IEditController* controller = effect_->controller;
  const plug::Table<plug::ParameterDescription> parameters = Description().parameters;
  // Preset and Bypass come first, so parameter i of the description sits at index 2 + i. Eight
  // parameters give a count of 10, indexes 2 to 9, and index 10 is the first refused.
  ASSERT_EQ(controller->getParameterCount(), 2 + parameters.size());
  ParameterInfo info{};
  ASSERT_EQ(controller->getParameterInfo(0, &info), kResultOk);
  EXPECT_EQ(info.id, kPresetId);
  ASSERT_EQ(controller->getParameterInfo(1, &info), kResultOk);
  EXPECT_EQ(info.id, kBypassId);
  EXPECT_EQ(info.flags, kCanAutomate | kIsList | kIsBypass);
  for (int32 i = 0; i < parameters.size(); ++i) {
    const plug::ParameterDescription& expected = parameters[i];
    ASSERT_EQ(controller->getParameterInfo(2 + i, &info), kResultOk);
    EXPECT_EQ(info.id, expected.id) << expected.name;
    EXPECT_EQ(Narrow(info.title), expected.name);
    EXPECT_EQ(Narrow(info.units), expected.unit) << expected.name;
    // All the parameters belong to unit 0, the root unit.
    EXPECT_EQ(info.unitId, 0);
    if (expected.IsChoice()) {
      // A list: one step between neighbouring entries.
      EXPECT_EQ(info.stepCount, static_cast<int32>(expected.maximum - expected.minimum));
      EXPECT_EQ(info.flags, kCanAutomate | kIsList) << expected.name;
    } else {
      EXPECT_EQ(info.stepCount, 0) << expected.name;
      EXPECT_EQ(info.flags, kCanAutomate) << expected.name;
    }
    // Compared exactly: the default must come back from its normalised form without a rounding
    // error. The current value below is allowed a tiny difference.
    EXPECT_EQ(controller->normalizedParamToPlain(info.id, info.defaultNormalizedValue),
              expected.default_value)
        << expected.name;
    EXPECT_NEAR(controller->getParamNormalized(info.id), info.defaultNormalizedValue, 1e-12)
        << expected.name;
    EXPECT_DOUBLE_EQ(controller->normalizedParamToPlain(info.id, 0.0), expected.minimum);
    EXPECT_DOUBLE_EQ(controller->normalizedParamToPlain(info.id, 1.0), expected.maximum);
    // A list is tried at each of its entries. A continuous parameter has a step count of 0, which
    // would divide by zero below, so it is tried at ten even steps instead.
    const int steps = info.stepCount > 0 ? info.stepCount : 10;
    for (int k = 0; k <= steps; ++k) {
      const double n = static_cast<double>(k) / steps;
      // Goes from normalised to plain and back and must end where it began. For a list this works
      // because n is taken only at the entries: with two steps that is 0, 0.5 and 1.
      EXPECT_NEAR(controller->plainParamToNormalized(info.id, controller->normalizedParamToPlain(info.id, n)),
                  n, 1e-12)
          << expected.name << " " << n;
    }
  }
  EXPECT_EQ(controller->getParameterInfo(2 + parameters.size(), &info), kResultFalse);
}

TEST_P(ClassDescriptionTest, ListEntriesAreShownAndReadByTheirTexts) {
  IEditController* controller = effect_->controller;
  for (const plug::ParameterDescription& expected : Description().parameters) {
    if (!expected.IsChoice()) continue;
    // The number of steps is one less than the number of texts, so the loop below includes its
    // upper end.
    const int steps = static_cast<int>(expected.maximum - expected.minimum);
    for (int k = 0; k <= steps; ++k) {
      // Entry k sits at k / steps, and so does its text.
      TChar text[128] = {};
      ASSERT_EQ(controller->getParamStringByValue(expected.id, static_cast<double>(k) / steps, text),
                kResultOk);
      EXPECT_EQ(Narrow(text), expected.choices[k]) << expected.name;
      // Lies outside the normalised range of 0 to 1, so a call that succeeds without writing a
      // value is noticed.
      double value = -1.0;
      // Feeds back the text the effect has just produced, so showing and reading must agree on
      // each entry.
      ASSERT_EQ(controller->getParamValueByString(expected.id, text, &value), kResultOk);
      EXPECT_DOUBLE_EQ(value, static_cast<double>(k) / steps) << expected.choices[k];
    }
    // Between entries, the text is that of the entry the value selects.
    for (double n : {0.0, 0.2, 0.3, 0.6, 0.8, 1.0}) {
      TChar text[128] = {};
      ASSERT_EQ(controller->getParamStringByValue(expected.id, n, text), kResultOk);
      const double plain = controller->normalizedParamToPlain(expected.id, n);
      // The minimum is subtracted because a list need not begin at 0: with a minimum of 1, the
      // plain value 3 stands for choices[2].
      EXPECT_EQ(Narrow(text), expected.choices[static_cast<int>(plain - expected.minimum)])
          << expected.name << " " << n;
    }
    // A text that matches no entry must be refused, not taken as the nearest one. This relies on
    // no list having an entry called "Mixed".
    TChar garbage[128] = {'M', 'i', 'x', 'e', 'd', 0};
    double value = -1.0;
    EXPECT_EQ(controller->getParamValueByString(expected.id, garbage, &value), kResultFalse);
  }
}

// The plain value the description's preset gives parameter `expected`.
double PresetValue(const plug::PresetDescription& preset, const plug::ParameterDescription& expected) {
  for (const plug::PresetValue& value : preset.values) {
    if (value.id == expected.id) return value.value;
  }
  // A preset may name only the parameters it changes; one with no values at all stands for the
  // defaults throughout.
  return expected.default_value;
}

TEST_P(ClassDescriptionTest, PresetsFollowTheDescription) {
  const plug::Table<plug::PresetDescription> presets = Description().presets;
  ParameterInfo preset{};
  ASSERT_EQ(effect_->controller->getParameterInfo(0, &preset), kResultOk);
  ASSERT_EQ(preset.id, kPresetId);
  EXPECT_EQ(preset.flags, kIsProgramChange);
  // The preset parameter is a list as well: two presets make one step.
  EXPECT_EQ(preset.stepCount, presets.size() - 1);
  ProgramListInfo list{};
  ASSERT_EQ(effect_->units->getProgramListCount(), 1);
  ASSERT_EQ(effect_->units->getProgramListInfo(0, &list), kResultOk);
  EXPECT_EQ(list.programCount, presets.size());
  UnitInfo unit{};
  ASSERT_EQ(effect_->units->getUnitInfo(0, &unit), kResultOk);
  // The root unit must point to the program list by its id, since that is how a host gets from the
  // unit to the preset names.
  EXPECT_EQ(unit.programListId, list.id);

  const std::vector<ParamID> ids = effect_->EffectParameterIds();
  for (int32 p = 0; p < presets.size(); ++p) {
    TChar name[128] = {};
    ASSERT_EQ(effect_->units->getProgramName(list.id, p, name), kResultOk);
    EXPECT_EQ(Narrow(name), presets[p].name);

    // Away from every preset, then entry p at p / (N - 1), as hosts send it.
    TestParameterChanges away;
    // Moves the parameters off their preset values first. Without this, a preset that failed to
    // set one could pass because the value was already there.
    for (ParamID id : ids) away.Add(id, 0.37);
    ASSERT_EQ(effect_->Flush(&away), kResultOk);
    TestParameterChanges select;
    select.Add(kPresetId, static_cast<double>(p) / (presets.size() - 1));
    TestParameterChanges reported;
    // The rest stays zero, so the block has no samples and no buffers. The preset must apply and
    // be reported even in such a parameter-only call.
    ProcessData data{};
    data.symbolicSampleSize = kSample32;
    data.inputParameterChanges = &select;
    data.outputParameterChanges = &reported;
    ASSERT_EQ(effect_->processor->process(&data), kResultOk);
    for (const plug::ParameterDescription& expected : Description().parameters) {
      // Presets are described in plain values while the controller holds normalised ones, so the
      // value is converted first; the tolerance covers the rounding in that.
      const double plain =
          effect_->controller->normalizedParamToPlain(expected.id, effect_->controller->getParamNormalized(expected.id));
      EXPECT_NEAR(plain, PresetValue(presets[p], expected), 1e-9) << presets[p].name << ", " << expected.name;
    }
    // Every parameter's new value reported, by its published ID.
    ASSERT_EQ(reported.getParameterCount(), static_cast<int32>(ids.size())) << presets[p].name;
    for (int32 q = 0; q < reported.getParameterCount(); ++q) {
      IParamValueQueue* queue = reported.getParameterData(q);
      ASSERT_NE(queue, nullptr);
      // The reports must also come in the order in which the parameters are published, not just be
      // complete.
      EXPECT_EQ(queue->getParameterId(), ids[static_cast<size_t>(q)]);
      int32 offset = -1;
      ParamValue value = -1.0;
      ASSERT_EQ(queue->getPoint(0, &offset, &value), kResultOk);
      // Compared exactly: the host must be told the very number the controller holds, or the two
      // would drift apart.
      EXPECT_EQ(value, effect_->controller->getParamNormalized(queue->getParameterId()));
    }
  }
}

// Ardour chooses a preset by setting the Preset parameter on the controller
// (before the same value arrives with a block): the preset applies there, and
// the component handler hears of each value it changed as an edit, which is how
// Ardour records them. Choosing the current one again restores it.
TEST_P(ClassDescriptionTest, ChoosingAPresetOnTheControllerTellsTheHandlerEveryChange) {
  const plug::Table<plug::PresetDescription> presets = Description().presets;
  const std::vector<ParamID> ids = effect_->EffectParameterIds();
  RecordingComponentHandler handler;
  ASSERT_EQ(effect_->controller->setComponentHandler(&handler), kResultOk);
  // The second 0 chooses the preset that is already current, after two values have been moved away
  // from it. The last entry then makes a real change of preset, if there is more than one.
  for (int32 p : {0, 0, presets.size() - 1}) {
    SCOPED_TRACE(presets[p].name);
    TestParameterChanges away;
    // Two parameters some way apart are moved, so the preset has something to put back even when
    // it is the current one. Index 5 means that the description needs at least six parameters.
    away.Add(ids[0], 0.37);
    away.Add(ids[5], 0.37);
    ASSERT_EQ(effect_->Flush(&away), kResultOk);
    const std::vector<double> before = effect_->NormalizedValues();
    // The handler keeps collecting over all the rounds and also hears of other changes, so each
    // round looks only at what was added after this point.
    const size_t edits_before = handler.Edits().size();
    // With a single preset the division would be 0 / 0, so 0.0 is sent in that case.
    ASSERT_EQ(effect_->controller->setParamNormalized(
                  kPresetId, presets.size() > 1 ? static_cast<double>(p) / (presets.size() - 1) : 0.0),
              kResultOk);
    for (const plug::ParameterDescription& expected : Description().parameters) {
      const double plain = effect_->controller->normalizedParamToPlain(
          expected.id, effect_->controller->getParamNormalized(expected.id));
      EXPECT_NEAR(plain, PresetValue(presets[p], expected), 1e-9) << expected.name;
    }
    const std::vector<double> after = effect_->NormalizedValues();
    std::vector<RecordingComponentHandler::Edit> expected;
    // Builds the expected record from the values before and after: begin, set and end for each
    // parameter that changed, in published order, and nothing for the others. Two changed
    // parameters make six edits.
    for (size_t i = 0; i < ids.size(); ++i) {
      if (after[i] == before[i]) continue;
      expected.push_back({'b', ids[i], 0.0});
      expected.push_back({'p', ids[i], after[i]});
      expected.push_back({'e', ids[i], 0.0});
    }
    // Guards against an empty comparison, which would pass without having tested anything.
    ASSERT_FALSE(expected.empty());
    ASSERT_EQ(handler.Edits().size() - edits_before, expected.size());
    for (size_t k = 0; k < expected.size(); ++k) {
      const RecordingComponentHandler::Edit& edit = handler.Edits()[edits_before + k];
      EXPECT_EQ(edit.kind, expected[k].kind) << k;
      EXPECT_EQ(edit.id, expected[k].id) << k;
      // Only a set carries a value; the 0.0 in the begin and end entries above is a filler.
      if (edit.kind == 'p') {
        EXPECT_EQ(edit.value, expected[k].value) << k;
      }
    }
  }
  // A value that names no preset is refused and tells nothing.
  const size_t edits = handler.Edits().size();
  EXPECT_EQ(effect_->controller->setParamNormalized(kPresetId, std::nan("")), kResultFalse);
  EXPECT_EQ(handler.Edits().size(), edits);
  // The handler is a local object and goes out of scope before the fixture lets go of the effect,
  // so it must be detached here.
  ASSERT_EQ(effect_->controller->setComponentHandler(nullptr), kResultOk);
}

// Ardour keeps values in single precision and sends back those it was told of,
// on the controller and with a block: a preset's exact values stay (the
// shapers' neutral settings hand the input on bit for bit only at them).
TEST_P(ClassDescriptionTest, AHostsSinglePrecisionEchoLeavesAPresetsValuesExact) {
  const plug::Table<plug::PresetDescription> presets = Description().presets;
  const std::vector<ParamID> ids = effect_->EffectParameterIds();
  for (int32 p = 0; p < presets.size(); ++p) {
    SCOPED_TRACE(presets[p].name);
    TestParameterChanges select;
    select.Add(kPresetId, presets.size() > 1 ? static_cast<double>(p) / (presets.size() - 1) : 0.0);
    ASSERT_EQ(effect_->Flush(&select), kResultOk);
    // The reference is the whole saved state, taken before any echo, so the comparison below
    // covers all that the effect would store.
    const std::vector<uint8_t> exact = effect_->ComponentState();
    TestParameterChanges echo;
    for (ParamID id : ids) {
      // Rounding to single precision alters most decimal fractions: 0.1 becomes about
      // 0.1000000015. Taking such a value as a new one would shift the preset slightly.
      const float stored = static_cast<float>(effect_->controller->getParamNormalized(id));
      ASSERT_EQ(effect_->controller->setParamNormalized(id, stored), kResultOk);
      // The same rounded value comes back twice, at once on the controller and later together with
      // a block, and neither way may disturb the exact one.
      echo.Add(id, stored);
    }
    ASSERT_EQ(effect_->Flush(&echo), kResultOk);
    // Compared byte by byte, so a change in the last bit of a single value is enough to fail.
    EXPECT_EQ(effect_->ComponentState(), exact);
  }
}

// A session's state restored into a fresh instance sets the parameters and
// leaves the factory presets as they are: choosing the first one afterwards
// (where the instance started) gives the preset, not the session's values.
TEST_P(ClassDescriptionTest, ARestoredStateLeavesTheFactoryPresetsAsTheyAre) {
  const plug::Table<plug::PresetDescription> presets = Description().presets;
  const std::vector<ParamID> ids = effect_->EffectParameterIds();
  TestParameterChanges away;
  // 0.37 everywhere gives the session values that can be told from those of the first preset.
  for (ParamID id : ids) away.Add(id, 0.37);
  ASSERT_EQ(effect_->Flush(&away), kResultOk);
  MemoryStream session(effect_->ComponentState());
  // A second instance, which has not seen the changes made to effect_, so what it holds after
  // setState can only come from the stream.
  std::unique_ptr<Vst3TestEffect> fresh = NewEffect();
  fresh->Prepare();
  ASSERT_EQ(fresh->component->setState(&session), kResultOk);
  // The restore must have worked first; otherwise the preset check below would pass on an instance
  // that simply kept its starting values.
  ASSERT_EQ(fresh->NormalizedValues(), effect_->NormalizedValues());
  // 0.0 is the position of the first preset, whatever their number.
  ASSERT_EQ(fresh->controller->setParamNormalized(kPresetId, 0.0), kResultOk);
  for (const plug::ParameterDescription& expected : Description().parameters) {
    const double plain = fresh->controller->normalizedParamToPlain(
        expected.id, fresh->controller->getParamNormalized(expected.id));
    EXPECT_NEAR(plain, PresetValue(presets[0], expected), 1e-9) << expected.name;
  }
}

TEST_P(ClassDescriptionTest, AnEditorOnlyWhenTheDescriptionHasOne) {
  IPlugView* view = effect_->controller->createView("editor");
  // Comparing the two truth values checks both directions: a missing view fails where an editor is
  // described, and an unexpected view fails where none is.
  EXPECT_EQ(view != nullptr, Description().has_editor);
  if (view != nullptr) view->release();
}

// Runs each of the tests above once for every class in the module, so a plug-in added to the
// module's list is covered without a new test.
INSTANTIATE_TEST_SUITE_P(EveryClass, ClassDescriptionTest, ::testing::ValuesIn(ModuleClasses()),
                         ClassCaseName);

}  // namespace
}  // namespace vst3test

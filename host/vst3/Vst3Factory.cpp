/*
 * Answers a host's questions about the module's classes and creates effect objects from them.
 * Descriptions and creation read the same constant list from vst3id::ModuleClasses(), so a class
 * ID read from a description can be handed back to createInstance. The three class descriptions
 * share one template, which fills their common fields and turns exceptions into a result code. The
 * factory object is static, so its atomic count deletes nothing when it reaches zero. Output
 * pointers are checked before anything is written through them.
 */
#include "host/vst3/Vst3Factory.h"

#include <cstring>
#include <new>

#include "framework/plug/Diagnostics.h"
#include "host/vst3/IPlugVST3.h"
#include "host/vst3/Vst3Identity.h"
#include "host/vst3/Vst3Text.h"

namespace vst3 {

namespace {

// The first call may build the class list, which allocates and so can throw: call this inside a
// try block.
int32 ClassCount() { return static_cast<int32>(vst3id::ModuleClasses().size()); }

// A class ID is raw bytes that may contain zeros, so it is copied by size, not as a string, and
// gets no terminator.
void CopyCid(const vst3id::ClassIdentity& identity, char* field) {
  std::memcpy(field, identity.class_id.bytes, sizeof identity.class_id.bytes);
}

// Answers for one of the three class descriptions: checks the arguments, fills
// the fields they all start with (ID, cardinality, category), then lets `fill`
// write the rest. Nothing thrown leaves.
template <typename Info, typename Fill>
tresult DescribeClass(int32 index, Info* info, Fill fill) {
  if (info == nullptr) return kInvalidArgument;
  try {
    // The range is checked while the index is still signed: after the cast to size_t, -1 would be
    // a huge position. With two classes, 0 and 1 pass and 2 is refused, and a refused index leaves
    // `info` untouched.
    if (index < 0 || index >= ClassCount()) return kInvalidArgument;
    const vst3id::ClassIdentity& identity = vst3id::ModuleClasses()[static_cast<size_t>(index)];
    CopyCid(identity, info->cid);
    info->cardinality = kManyInstances;
    vst3text::CopyAscii(kVstAudioEffectClass, info->category, sizeof info->category);
    // `fill` runs inside the try block, so the text copies of each caller's lambda are covered by
    // the same catch.
    fill(identity, *info);
    return kResultOk;
  } catch (...) {
    return plug::diagnostics::Swallowed(kInternalError, "Vst3Factory::getClassInfo");
  }
}

}  // namespace

Vst3Factory& Vst3Factory::Instance() {
  // Static storage: created on first use, never freed while the module is loaded.
  static Vst3Factory factory;
  return factory;
}

tresult BRINDLE_VST3_API Vst3Factory::queryInterface(const TUID iid, void** obj) {
  if (obj == nullptr) {
    return plug::diagnostics::Misuse(kInvalidArgument, "Vst3Factory::queryInterface",
                                     "bad argument: obj == nullptr");
  }
  *obj = nullptr;
  if (iid == nullptr) {
    return plug::diagnostics::Misuse(kInvalidArgument, "Vst3Factory::queryInterface",
                                     "bad argument: iid == nullptr");
  }
  // The factory interfaces extend one another in a single chain, so one IPluginFactory3 pointer
  // serves all four IDs.
  if (FUnknown::iid.Matches(iid) || IPluginFactory::iid.Matches(iid) ||
      IPluginFactory2::iid.Matches(iid) || IPluginFactory3::iid.Matches(iid)) {
    // The reference belongs to whoever receives `*obj`. A refused ID adds none and leaves `*obj`
    // null.
    addRef();
    *obj = static_cast<IPluginFactory3*>(this);
    return kResultOk;
  }
  return kNoInterface;
}

uint32 BRINDLE_VST3_API Vst3Factory::addRef() { return ++references_; }

uint32 BRINDLE_VST3_API Vst3Factory::release() {
  // A failed exchange reloads `current`, so the loop retries with the latest count and ends when
  // it has taken one off or finds zero. From 2 the answer is 1; from 0 the count stays 0 and the
  // answer is 0, where a plain decrement would give the largest uint32.
  uint32 current = references_.load();
  // A surplus release must not wrap the count around.
  while (current > 0 && !references_.compare_exchange_weak(current, current - 1)) {
  }
  return current > 0 ? current - 1 : 0;
}

tresult BRINDLE_VST3_API Vst3Factory::getFactoryInfo(PFactoryInfo* info) {
  if (info == nullptr) {
    return plug::diagnostics::Misuse(kInvalidArgument, "Vst3Factory::getFactoryInfo",
                                     "bad argument: info == nullptr");
  }
  try {
    // The first call may build both the factory identity and the class list behind it, so it stays
    // inside the try block.
    const vst3id::FactoryIdentity& identity = vst3id::ModuleFactory();
    vst3text::CopyAscii(identity.vendor.c_str(), info->vendor, sizeof info->vendor);
    vst3text::CopyAscii(identity.url.c_str(), info->url, sizeof info->url);
    vst3text::CopyAscii(identity.email.c_str(), info->email, sizeof info->email);
    info->flags = vst3id::kFactoryFlags;
    return kResultOk;
  } catch (...) {
    return plug::diagnostics::Swallowed(kInternalError, "Vst3Factory::getFactoryInfo");
  }
}

int32 BRINDLE_VST3_API Vst3Factory::countClasses() {
  try {
    return ClassCount();
  } catch (...) {
    // This method has no result code to return, so a failure reads as a module with no classes.
    return plug::diagnostics::Swallowed(0, "Vst3Factory::countClasses");
  }
}

tresult BRINDLE_VST3_API Vst3Factory::getClassInfo(int32 index, PClassInfo* info) {
  // The plain description needs only the name on top of the common fields.
  return DescribeClass(index, info, [](const vst3id::ClassIdentity& identity, PClassInfo& out) {
    vst3text::CopyAscii(identity.effect_name.c_str(), out.name, sizeof out.name);
  });
}

tresult BRINDLE_VST3_API Vst3Factory::getClassInfo2(int32 index, PClassInfo2* info) {
  return DescribeClass(index, info, [](const vst3id::ClassIdentity& identity, PClassInfo2& out) {
    vst3text::CopyAscii(identity.effect_name.c_str(), out.name, sizeof out.name);
    out.classFlags = vst3id::kClassFlags;
    vst3text::CopyAscii(identity.subcategories.c_str(), out.subCategories, sizeof out.subCategories);
    // The class's own vendor stays empty: the factory's vendor applies.
    vst3text::CopyAscii("", out.vendor, sizeof out.vendor);
    vst3text::CopyAscii(identity.version_text.c_str(), out.version, sizeof out.version);
    vst3text::CopyAscii(vst3id::kSdkVersion, out.sdkVersion, sizeof out.sdkVersion);
  });
}

tresult BRINDLE_VST3_API Vst3Factory::getClassInfoUnicode(int32 index, PClassInfoW* info) {
  return DescribeClass(index, info, [](const vst3id::ClassIdentity& identity, PClassInfoW& out) {
    // CopyWide takes its size in UTF-16 code units, not bytes. Passing sizeof here, as the 8-bit
    // fields do, would count two bytes for each unit and let the copy run past the field.
    vst3text::CopyWide(identity.effect_name, out.name, 64);
    out.classFlags = vst3id::kClassFlags;
    vst3text::CopyAscii(identity.subcategories.c_str(), out.subCategories, sizeof out.subCategories);
    vst3text::CopyWide("", out.vendor, 64);
    vst3text::CopyWide(identity.version_text, out.version, 64);
    vst3text::CopyWide(vst3id::kSdkVersion, out.sdkVersion, 64);
  });
}

tresult BRINDLE_VST3_API Vst3Factory::createInstance(FIDString cid, FIDString iid, void** obj) {
  if (obj == nullptr) {
    return plug::diagnostics::Misuse(kInvalidArgument, "Vst3Factory::createInstance",
                                     "bad argument: obj == nullptr");
  }
  *obj = nullptr;
  if (cid == nullptr || iid == nullptr) {
    return plug::diagnostics::Misuse(kInvalidArgument, "Vst3Factory::createInstance",
                                     "bad argument: cid == nullptr || iid == nullptr");
  }
  try {
    // Despite its string type, `cid` points to the 16 raw bytes of a class ID, which are compared
    // as bytes and need no terminator.
    const vst3id::ClassIdentity* identity = vst3id::ClassById(cid);
    if (identity == nullptr) return kNoInterface;
    plug::IPlugVST3* effect = nullptr;
    {
      // The lock covers construction only. It is released at the end of this block, before the new
      // object is queried, so the query does not run under it.
      std::lock_guard<std::mutex> guard(vst3id::CreationLock());
      // Count 1: the creation reference.
      effect = new plug::IPlugVST3(*identity->description);
    }
    // On success the query adds the caller's reference to the creation reference, so the release
    // below takes the count from 2 to 1. If the interface is unknown, that release drops the only
    // reference, and the object does not outlive the call.
    const tresult result = effect->queryInterface(iid, obj);
    effect->release();  // the caller keeps the reference of a successful query
    return result;
  } catch (const std::bad_alloc&) {
    // This handler has to stand before the catch-all, which would otherwise report lack of memory
    // as an internal error.
    return kOutOfMemory;
  } catch (...) {
    return plug::diagnostics::Swallowed(kInternalError, "Vst3Factory::createInstance");
  }
}

tresult BRINDLE_VST3_API Vst3Factory::setHostContext(FUnknown* /*context*/) {
  // Instances take what they need from the context handed to initialize.
  return kNotImplemented;
}

}  // namespace vst3

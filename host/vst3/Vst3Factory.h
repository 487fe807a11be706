#pragma once

#include <atomic>

#include "host/vst3/Vst3Abi.h"

namespace vst3 {

// The module's one factory: it describes a class for each plug-in of the
// module (plug::ModulePlugins(), in that order) and creates their instances. It lives for the whole time the module is loaded; the
// reference count only tells how many holders there are.
class Vst3Factory final : public IPluginFactory3 {
 public:
  static Vst3Factory& Instance();

  tresult BRINDLE_VST3_API queryInterface(const TUID iid, void** obj) override;
  uint32 BRINDLE_VST3_API addRef() override;
  uint32 BRINDLE_VST3_API release() override;

  tresult BRINDLE_VST3_API getFactoryInfo(PFactoryInfo* info) override;
  int32 BRINDLE_VST3_API countClasses() override;
  tresult BRINDLE_VST3_API getClassInfo(int32 index, PClassInfo* info) override;
  tresult BRINDLE_VST3_API createInstance(FIDString cid, FIDString iid, void** obj) override;
  tresult BRINDLE_VST3_API getClassInfo2(int32 index, PClassInfo2* info) override;
  tresult BRINDLE_VST3_API getClassInfoUnicode(int32 index, PClassInfoW* info) override;
  tresult BRINDLE_VST3_API setHostContext(FUnknown* context) override;

 private:
  Vst3Factory() = default;
  ~Vst3Factory() = default;

  std::atomic<uint32> references_{0};
};

}  // namespace vst3

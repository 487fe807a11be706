// The list of module formats every torture and audit case runs over, and each
// format's module, loaded once per process. A new format joins every case by
// adding its Interface value, its line in each table here and its HostedEffect.
#include <memory>
#include <vector>

#include "tests/hosts/HostedEffect.h"
#include "tests/hosts/clap/ClapHostedEffect.h"
#include "tests/hosts/vst2/Vst2HostedEffect.h"
#include "tests/hosts/vst3/Vst3HostedEffect.h"
#include "tests/hosts/lv2/Lv2HostedEffect.h"

namespace torture {

const std::vector<Interface>& AllInterfaces() {
  static const std::vector<Interface> formats = {Interface::kVst2, Interface::kVst3, Interface::kLv2,
                                                  Interface::kClap};
  return formats;
}

const char* InterfaceName(Interface i) {
  switch (i) {
    case Interface::kVst2: return "Vst2";
    case Interface::kVst3: return "Vst3";
    case Interface::kLv2: return "Lv2";
    case Interface::kClap: return "Clap";
  }
  return "?";
}

std::unique_ptr<HostedEffect> MakeEffect(Interface i) {
  switch (i) {
    case Interface::kVst2: return std::make_unique<Vst2Effect>(Vst2());
    case Interface::kVst3: return std::make_unique<Vst3Effect>(Vst3());
    case Interface::kLv2: return std::make_unique<Lv2Effect>(Lv2());
    case Interface::kClap: return std::make_unique<ClapEffect>(Clap());
  }
  return nullptr;
}

testhost::Vst2Module& Vst2() {
  // Kept loaded for the process: instances' rebuild threads may still be finishing.
  return vst2test::BrindleModule();
}

testhost::Vst3Module& Vst3() {
  static testhost::Vst3Module module(vst3test::Vst3TestModule::BuiltBundle());
  return module;
}

lv2test::Lv2World& Lv2() {
  // The built bundle; its binary stays loaded for the process.
  return lv2test::Lv2World::Built();
}

testhost::ClapModule& Clap() {
  static testhost::ClapModule module(testhost::ClapModuleUnderTest(), /*keep_loaded=*/true);
  return module;
}

}  // namespace torture

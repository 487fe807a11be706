// The list of module formats and plug-ins every torture and audit case runs
// over, and each format's module, loaded once per process. A new format joins
// every case by adding its Interface value, its line in each table here and its
// HostedEffect; a new plug-in joins by being in the module (plug::ModulePlugins).
#include <cctype>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/plug/ModuleContents.h"
#include "framework/plug/ParameterCodec.h"
#include "tests/hosts/HostedEffect.h"
#include "tests/hosts/clap/ClapHostedEffect.h"
#include "tests/hosts/vst2/Vst2HostedEffect.h"
#include "tests/hosts/vst3/Vst3HostedEffect.h"
#if !defined(_WIN32)
// LV2 modules are built for Linux only; the Windows checks run the other formats.
#include "tests/hosts/lv2/Lv2HostedEffect.h"
#endif

namespace torture {

namespace {

void PutDouble(std::vector<uint8_t>& bytes, size_t at, double value) {
  if (at + sizeof value <= bytes.size()) std::memcpy(bytes.data() + at, &value, sizeof value);
}

}  // namespace

const std::vector<Interface>& AllInterfaces() {
#if defined(_WIN32)
  static const std::vector<Interface> formats = {Interface::kVst2, Interface::kVst3, Interface::kClap};
#else
  static const std::vector<Interface> formats = {Interface::kVst2, Interface::kVst3, Interface::kLv2,
                                                  Interface::kClap};
#endif
  return formats;
}

const std::vector<HostedPlugin>& AllHostedPlugins() {
  static const std::vector<HostedPlugin> hosted = [] {
    std::vector<HostedPlugin> all;
    for (Interface format : AllInterfaces()) {
      for (const plug::PluginDescription* plugin : plug::ModulePlugins()) {
        all.push_back({format, plugin});
      }
    }
    return all;
  }();
  return hosted;
}

const std::vector<HostedPlugin>& FirstPlugins() {
  static const std::vector<HostedPlugin> first = [] {
    std::vector<HostedPlugin> list;
    for (Interface format : AllInterfaces()) list.push_back({format, plug::ModulePlugins()[0]});
    return list;
  }();
  return first;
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

std::string HostedName(const HostedPlugin& hosted) {
  return std::string(InterfaceName(hosted.format)) + "_" + PluginCaseName(*hosted.plugin);
}

std::unique_ptr<HostedEffect> MakeEffect(const HostedPlugin& hosted) {
  const plug::PluginDescription& plugin = *hosted.plugin;
  switch (hosted.format) {
    case Interface::kVst2: return std::make_unique<Vst2Effect>(Vst2(plugin), plugin);
    case Interface::kVst3: return std::make_unique<Vst3Effect>(Vst3(), plugin);
#if !defined(_WIN32)
    case Interface::kLv2: return std::make_unique<Lv2Effect>(Lv2(), plugin);
#else
    case Interface::kLv2: return nullptr;
#endif
    case Interface::kClap: return std::make_unique<ClapEffect>(Clap(), plugin);
  }
  return nullptr;
}

std::unique_ptr<HostedEffect> MakeEffect(Interface i) {
  return MakeEffect(HostedPlugin{i, plug::ModulePlugins()[0]});
}

std::vector<uint8_t> WithPlainValue(const HostedEffect& effect, std::vector<uint8_t> state,
                                    int index, double value) {
  const size_t header = effect.StateHeaderBytes();
  if (!effect.StateIsCodec()) {
    PutDouble(state, header + sizeof(double) * static_cast<size_t>(index), value);
    return state;
  }
  // The pair of the parameter's ID: 4 bytes of ID, then the value.
  const std::uint32_t id = effect.Plugin().parameters[index].id;
  for (size_t at = header + plug::codec::kHeaderBytes; at + plug::codec::kPairBytes <= state.size();
       at += plug::codec::kPairBytes) {
    const std::uint32_t stored = static_cast<std::uint32_t>(state[at]) |
                                 (static_cast<std::uint32_t>(state[at + 1]) << 8) |
                                 (static_cast<std::uint32_t>(state[at + 2]) << 16) |
                                 (static_cast<std::uint32_t>(state[at + 3]) << 24);
    if (stored == id) PutDouble(state, at + 4, value);
  }
  return state;
}

bool SplitsIntoParts(const plug::PluginDescription& plugin) {
  return plug::ChannelCount(plugin.outputs) == 2 * plug::ChannelCount(plugin.inputs);
}

testhost::Vst2Module& Vst2(const plug::PluginDescription& plugin) {
  // Kept loaded for the process: instances' rebuild threads may still be finishing.
  const vst2test::Vst2Binary* binary = vst2test::Vst2BinaryOf(plugin.unique_id);
  if (binary == nullptr) throw std::runtime_error(std::string("no VST2 binary carries ") + plugin.effect_name);
  return vst2test::ModuleOf(*binary);
}

testhost::Vst3Module& Vst3() {
  static testhost::Vst3Module module(vst3test::Vst3TestModule::BuiltBundle());
  return module;
}

#if !defined(_WIN32)
lv2test::Lv2World& Lv2() {
  // The built bundle; its binary stays loaded for the process.
  return lv2test::Lv2World::Built();
}
#endif

testhost::ClapModule& Clap() {
  static testhost::ClapModule module(testhost::ClapModuleUnderTest(), /*keep_loaded=*/true);
  return module;
}

}  // namespace torture

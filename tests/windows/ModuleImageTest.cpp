// What Windows hosts see of the built modules before calling anything: the
// export table and the DLLs each module needs beside it.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "tests/windows/PeImage.h"
#ifdef BRINDLE_VST2_MODULE
#include "tests/hosts/vst2/Vst2TestHost.h"
#endif

namespace wintest {
namespace {

struct BuiltModule {
  const char* label;
  std::string path;
  std::set<std::string> exports;
};

// The built module, or the copy BRINDLE_TEST_VST3_BUNDLE or BRINDLE_TEST_CLAP_MODULE
// names (the one unpacked from the Windows archive, scripts/windows.sh --modules);
// the VST2 binaries as the VST2 test host finds them (BRINDLE_TEST_VST2_FOLDER).
[[maybe_unused]] std::string UnderTest(const char* variable, const char* built,
                                       const char* inside_bundle) {
  const char* other = std::getenv(variable);
  if (other == nullptr || *other == '\0') return built;
  return std::string(other) + inside_bundle;
}

std::vector<BuiltModule> BuiltModules() {
  std::vector<BuiltModule> modules;
#ifdef BRINDLE_VST2_MODULE
  for (const vst2test::Vst2Binary& binary : vst2test::Vst2Binaries())
    modules.push_back({binary.name.c_str(), binary.path, {"VSTPluginMain", "main"}});
#endif
#ifdef BRINDLE_VST3_MODULE
  modules.push_back({"vst3",
                     UnderTest("BRINDLE_TEST_VST3_BUNDLE", BRINDLE_VST3_MODULE,
                               "/Contents/x86_64-win/Brindle.vst3"),
                     {"GetPluginFactory", "InitDll", "ExitDll"}});
#endif
#ifdef BRINDLE_CLAP_MODULE
  modules.push_back({"clap", UnderTest("BRINDLE_TEST_CLAP_MODULE", BRINDLE_CLAP_MODULE, ""), {"clap_entry"}});
#endif
  return modules;
}

class ModuleImage : public ::testing::TestWithParam<BuiltModule> {
 protected:
  void SetUp() override {
    module_ = dlopen(GetParam().path.c_str(), RTLD_LOCAL | RTLD_NOW);
    ASSERT_NE(module_, nullptr) << dlerror();
  }
  void TearDown() override {
    if (module_ != nullptr) {
      EXPECT_EQ(dlclose(module_), 0);
    }
  }
  HMODULE Handle() const { return reinterpret_cast<HMODULE>(module_); }

 private:
  void* module_ = nullptr;
};

TEST_P(ModuleImage, ExportsExactlyItsEntryPoints) {
  EXPECT_EQ(ExportedNames(Handle()), GetParam().exports);
}

TEST_P(ModuleImage, NeedsNothingButSystemLibraries) {
  // The C and C++ runtimes and winpthread are linked in; a mingw runtime DLL
  // here would have to be shipped beside the module.
  const std::set<std::string> system = {
      "kernel32.dll", "user32.dll", "gdi32.dll",    "ole32.dll",    "oleaut32.dll",
      "msvcrt.dll",   "advapi32.dll", "windowscodecs.dll", "shell32.dll", "imm32.dll",
      "comctl32.dll", "uxtheme.dll"};
  for (const std::string& library : ImportedLibraries(Handle()))
    EXPECT_TRUE(system.count(library) == 1 || library.rfind("api-ms-win-", 0) == 0)
        << GetParam().label << " imports " << library;
}

INSTANTIATE_TEST_SUITE_P(Built, ModuleImage, ::testing::ValuesIn(BuiltModules()),
                         [](const ::testing::TestParamInfo<BuiltModule>& info) {
                           return std::string(info.param.label);
                         });

}  // namespace
}  // namespace wintest

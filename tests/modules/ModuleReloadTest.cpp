// Every module of the build loaded and unloaded again and again, as hosts do
// when they rescan or reload plug-ins: the process's heap must stay as it was.
// A module with its own C++ runtime (the LV2 binaries, every Windows module)
// once lost that runtime's emergency pool, about 72 KB, on each cycle.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <malloc.h>
#endif

#include "tests/hosts/ModuleLibrary.h"
#include "tests/hosts/vst2/Vst2TestHost.h"

namespace {

struct BuiltModule {
  std::string label;
  std::string path;
  const char* entry;  // a symbol the module exports, looked up on each load as a host does
};

// Names the module in a failure's report (not its bytes).
void PrintTo(const BuiltModule& module, std::ostream* out) { *out << module.label; }

// The built module, or the copy an environment variable names (the ones unpacked
// from the Windows archive, scripts/windows.sh --modules), as the other module
// checks take them.
std::string UnderTest(const char* variable, const std::string& built, const std::string& inside) {
  const char* other = std::getenv(variable);
  if (other == nullptr || *other == '\0') return built;
  return std::string(other) + inside;
}

std::vector<BuiltModule> BuiltModules() {
  std::vector<BuiltModule> modules;
  for (const vst2test::Vst2Binary& binary : vst2test::Vst2Binaries())
    modules.push_back({binary.name, binary.path, "VSTPluginMain"});
  const std::string vst3_inside = "/Contents/" + testhosts::BundleBinaryFolder() + "/Brindle" +
                                  testhosts::BundleBinarySuffix(".vst3");
  modules.push_back({"vst3", UnderTest("BRINDLE_TEST_VST3_BUNDLE", BRINDLE_VST3_BINARY, vst3_inside),
                     "GetPluginFactory"});
  modules.push_back({"clap", UnderTest("BRINDLE_TEST_CLAP_MODULE", BRINDLE_CLAP_BINARY, ""), "clap_entry"});
#ifdef BRINDLE_LV2_BINARY
  modules.push_back({"lv2", BRINDLE_LV2_BINARY, "lv2_descriptor"});
  modules.push_back({"lv2_ui", BRINDLE_LV2_UI_BINARY, "lv2ui_descriptor"});
#endif
  return modules;
}

// The bytes the process's heaps hold in use: what a block lost on each cycle
// adds to (the pages a process has touched would show a 72 KB block only as
// far as it was written to).
size_t HeapInUse() {
#ifdef _WIN32
  HANDLE heaps[256];
  const DWORD count = GetProcessHeaps(256, heaps);
  size_t total = 0;
  for (DWORD i = 0; i < count && i < 256; ++i) {
    if (!HeapLock(heaps[i])) continue;
    PROCESS_HEAP_ENTRY entry{};
    entry.lpData = nullptr;
    while (HeapWalk(heaps[i], &entry)) {
      if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) total += entry.cbData;
    }
    HeapUnlock(heaps[i]);
  }
  return total;
#else
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
#endif
}

class ModuleReload : public ::testing::TestWithParam<BuiltModule> {};

TEST_P(ModuleReload, LeavesTheHeapAsItWas) {
  const BuiltModule& module = GetParam();
  auto cycle = [&module] {
    testhosts::ModuleLibrary library(module.path);
    ASSERT_TRUE(library.Loaded()) << library.Error();
    ASSERT_NE(library.Symbol(module.entry), nullptr) << module.entry;
  };
  // The loader's own first-load bookkeeping settles in the first cycles.
  for (int i = 0; i < 5; ++i) {
    cycle();
    if (HasFatalFailure()) return;
  }
  // 100 cycles take about a second through the slowest loader (Wine's); the
  // lost pool would add 72 KB a cycle, against a limit of 1 KB (a one-time
  // block of the loader's would add a few hundred bytes at most).
  constexpr int kCycles = 100;
  constexpr size_t kLimitPerCycle = 1024;
  const size_t before = HeapInUse();
  for (int i = 0; i < kCycles; ++i) {
    cycle();
    if (HasFatalFailure()) return;
  }
  const size_t after = HeapInUse();
  const size_t grown = after > before ? after - before : 0;
  EXPECT_LT(grown / kCycles, kLimitPerCycle)
      << module.label << ": " << grown << " bytes more in use after " << kCycles << " cycles";
}

INSTANTIATE_TEST_SUITE_P(EveryModule, ModuleReload, ::testing::ValuesIn(BuiltModules()),
                         [](const ::testing::TestParamInfo<BuiltModule>& info) {
                           return info.param.label;
                         });

}  // namespace

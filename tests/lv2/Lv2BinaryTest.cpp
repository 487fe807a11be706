// The two binaries as lv2lint inspects them: one exported descriptor function
// each (the DSP binary's lists every plug-in of the module, the UI binary's
// every plug-in with an editor), only the C runtime linked into the DSP binary,
// the UI not linked to the DSP binary, nothing that forks, unknown extensions
// answered with null, and no output on stdout or stderr from loading, running
// or closing.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <lv2/core/lv2.h>
#include <lv2/ui/ui.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "framework/plug/ModuleContents.h"
#include "host/lv2/Lv2Identity.h"
#include "tests/hosts/ModuleLibrary.h"
#include "tests/hosts/lv2/Lv2TestHost.h"

namespace lv2test {
namespace {

// Checks the two built binaries first by their symbol tables and then by loading them. The static
// cases run nm and readelf through Lines, turn the text into sets of names and compare these with
// what each binary may export, link to or call. The last case loads both modules into this
// process, calls their entry functions directly and then runs every plug-in through the test host.
// All of that happens inside Output, which points the process's stdout and stderr at a file, so
// that a single printed character fails the case.
const std::string kDsp = Lv2World::BuiltBundle() + "/brindle.so";
const std::string kUi = Lv2World::BuiltBundle() + "/brindle_ui.so";

// Runs the command in a shell and splits its stdout into lines without their line ends. A pipe
// that cannot be opened gives an empty list. fgets takes at most 1023 characters at a time, so a
// longer line arrives as several entries.
std::vector<std::string> Lines(const std::string& command) {
  std::vector<std::string> lines;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return lines;
  char line[1024];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    std::string text = line;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    lines.push_back(text);
  }
  pclose(pipe);
  return lines;
}

// The names a binary exports (defined dynamic symbols), from nm.
std::set<std::string> Exports(const std::string& binary) {
  std::set<std::string> names;
  for (const std::string& line : Lines("nm -D --defined-only '" + binary + "'")) {
    // nm ends each line with the name, as in "0000000000001139 T lv2_descriptor", so what follows
    // the last space is kept.
    const size_t space = line.rfind(' ');
    if (space != std::string::npos) names.insert(line.substr(space + 1));
  }
  return names;
}

std::set<std::string> Undefined(const std::string& binary) {
  std::set<std::string> names;
  for (const std::string& line : Lines("nm -D --undefined-only '" + binary + "'")) {
    std::string name = line.substr(line.rfind(' ') + 1);
    names.insert(name.substr(0, name.find('@')));
  }
  return names;
}

// The shared libraries in a binary's dynamic section. A line such as "(NEEDED) Shared library:
// [libc.so.6]" gives "libc.so.6"; other entries are skipped.
std::set<std::string> Needed(const std::string& binary) {
  std::set<std::string> libraries;
  for (const std::string& line : Lines("readelf -d '" + binary + "'")) {
    const size_t open = line.find("(NEEDED)");
    if (open == std::string::npos) continue;
    const size_t from = line.find('[') + 1;
    libraries.insert(line.substr(from, line.find(']') - from));
  }
  return libraries;
}

// The whole sets are compared, so a helper symbol that slips out beside the entry function fails
// this as surely as a missing entry function.
TEST(Lv2Binaries, EachExportsOnlyItsDescriptor) {
  EXPECT_EQ(Exports(kDsp), std::set<std::string>{"lv2_descriptor"});
  EXPECT_EQ(Exports(kUi), std::set<std::string>{"lv2ui_descriptor"});
}

TEST(Lv2Binaries, LinkedOnlyToTheSystemsOwnLibrariesAndNeverToEachOther) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "sanitizer builds link their runtimes and the C++ library";
#endif
  // An allow-list: the DSP binary may need any of these but need not need them all, since glibc
  // has librt, libpthread and libdl as separate libraries only in its older releases.
  const std::set<std::string> c_runtime = {"libc.so.6", "libm.so.6", "ld-linux-x86-64.so.2",
                                           "librt.so.1", "libpthread.so.0", "libdl.so.2"};
  for (const std::string& library : Needed(kDsp))
    EXPECT_EQ(c_runtime.count(library), 1u) << "the DSP binary needs " << library;
  // The UI binary is held to less: it may need other libraries, but neither the DSP binary nor the
  // shared C++ library.
  const std::set<std::string> ui_needs = Needed(kUi);
  EXPECT_EQ(ui_needs.count("brindle.so"), 0u);
  for (const std::string& library : ui_needs)
    EXPECT_EQ(library.find("libstdc++"), std::string::npos) << library;
  for (const std::string& binary : {kDsp, kUi}) {
    // Exact names are looked up, which works because Undefined has cut the version suffixes off.
    for (const char* call : {"fork", "vfork", "system", "popen", "execve", "execvp"})
      EXPECT_EQ(Undefined(binary).count(call), 0u) << binary << " calls " << call;
  }
}

// Runs `body` with stdout and stderr going to a file; answers what was written.
template <typename Body>
std::string Output(Body body) {
  // Text buffered before the body must reach the real streams now, or it would land in the file
  // and count as the body's output.
  std::fflush(stdout);
  std::fflush(stderr);
  // mkstemp writes the chosen name over the X's, hence an array and not a pointer to a literal.
  char path[] = "/tmp/brindle-lv2-output-XXXXXX";
  const int file = mkstemp(path);
  const int saved_out = dup(1), saved_err = dup(2);
  dup2(file, 1);
  dup2(file, 2);
  body();
  // Flushed before the streams are restored; otherwise text still in the buffers would come out on
  // the real stdout and be missed here.
  std::fflush(stdout);
  std::fflush(stderr);
  dup2(saved_out, 1);
  dup2(saved_err, 2);
  close(saved_out);
  close(saved_err);
  close(file);
  std::ifstream written(path);
  std::stringstream text;
  text << written.rdbuf();
  unlink(path);
  return text.str();
}

TEST(Lv2Binaries, SilentAndNullForUnknownExtensions) {
  // A failing ASSERT returns from this lambda only, so Output still restores the streams. The
  // failure text that gtest prints meanwhile is captured and appears in the final comparison.
  const std::string output = Output([] {
    testhosts::ModuleLibrary dsp(kDsp), ui(kUi);
    ASSERT_TRUE(dsp.Loaded()) << dsp.Error();
    ASSERT_TRUE(ui.Loaded()) << ui.Error();
    auto dsp_entry = dsp.Entry<LV2_Descriptor_Function>("lv2_descriptor");
    auto ui_entry = ui.Entry<LV2UI_DescriptorFunction>("lv2ui_descriptor");
    ASSERT_TRUE(dsp_entry && ui_entry);
    // One descriptor per plug-in, in the module's order, then none; one UI per
    // plug-in with an editor.
    std::vector<const plug::PluginDescription*> with_editor;
    uint32_t index = 0;
    for (const plug::PluginDescription* plugin : plug::ModulePlugins()) {
      const LV2_Descriptor* descriptor = dsp_entry(index++);
      ASSERT_NE(descriptor, nullptr);
      EXPECT_STREQ(descriptor->URI, plugin->identity.lv2_uri);
      EXPECT_EQ(descriptor->extension_data("urn:brindle-test:no-such-extension"), nullptr);
      if (plugin->has_editor) with_editor.push_back(plugin);
    }
    // The loop leaves index at the number of plug-ins, the first value past the end; 1000 tries
    // one far beyond it.
    EXPECT_EQ(dsp_entry(index), nullptr);
    EXPECT_EQ(dsp_entry(1000), nullptr);
    ASSERT_FALSE(with_editor.empty());
    for (uint32_t i = 0; i < with_editor.size(); ++i)
      EXPECT_EQ(ui_entry(i)->URI, lv2::UiUri(*with_editor[i]));
    EXPECT_EQ(ui_entry(static_cast<uint32_t>(with_editor.size())), nullptr);
    const LV2UI_Descriptor* ui_descriptor = ui_entry(0);
    ASSERT_NE(ui_descriptor, nullptr);
    EXPECT_EQ(ui_descriptor->extension_data("urn:brindle-test:no-such-extension"), nullptr);
    auto idle = static_cast<const LV2UI_Idle_Interface*>(
        ui_descriptor->extension_data(LV2_UI__idleInterface));
    ASSERT_NE(idle, nullptr);
    EXPECT_NE(idle->idle, nullptr);
    // A UI without the host's parent window, for another plug-in or for one
    // without an editor is refused.
    LV2UI_Widget widget = nullptr;
    // A generic lambda without captures converts to the write function pointer that instantiate
    // takes, whatever its parameters.
    auto write = [](auto...) {};
    EXPECT_EQ(ui_descriptor->instantiate(ui_descriptor, with_editor[0]->identity.lv2_uri, "", write,
                                         nullptr, &widget, nullptr),
              nullptr);
    // Any address will do as the parent: the feature only has to be present, so that the refusals
    // below are due to the plug-in URI and not to a missing parent.
    int parent = 0;
    const LV2_Feature parent_feature = {LV2_UI__parent, &parent};
    const LV2_Feature* const features[] = {&parent_feature, nullptr};
    for (const plug::PluginDescription* plugin : plug::ModulePlugins()) {
      // The plug-in this UI belongs to is left out, since the parent given here is no real window.
      if (plugin == with_editor[0]) continue;
      EXPECT_EQ(ui_descriptor->instantiate(ui_descriptor, plugin->identity.lv2_uri, "", write,
                                           nullptr, &widget, features),
                nullptr)
          << plugin->identity.lv2_uri;
    }
    EXPECT_EQ(ui_descriptor->instantiate(ui_descriptor, "urn:brindle-test:no-such-plugin", "", write,
                                         nullptr, &widget, features),
              nullptr);
    for (const Lv2PluginInfo& plugin : Lv2World::Built().Plugins()) {
      Lv2Instance instance(plugin, 44100);
      ASSERT_TRUE(instance.Valid()) << plugin.uri;
      std::vector<float> in(256, 0.25f), out(256);
      // All inputs read the same buffer and all outputs write to one other buffer; only silence on
      // the streams matters here, not the sound.
      const std::vector<const float*> inputs(plugin.audio_inputs.size(), in.data());
      const std::vector<float*> outputs(plugin.audio_outputs.size(), out.data());
      instance.Run(inputs.data(), outputs.data(), 256);
    }
  });
  EXPECT_EQ(output, "");
}

}  // namespace
}  // namespace lv2test

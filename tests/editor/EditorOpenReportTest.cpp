// Why an editor did not open, as a user with BRINDLE_DEBUG=1 reads it on standard
// error: through every format's open path, the window's reason (parent gone, a
// parent that cannot hold a drawing window, no display) and the format's entry
// that failed, one line each. An open that works says nothing. A process of its
// own: the diagnostics are switched on before anything asks.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/editor/X11Fixture.h"
#include "tests/hosts/clap/ClapTestHost.h"
#include "tests/hosts/lv2/Lv2UiHost.h"
#include "tests/hosts/vst2/Vst2TestHost.h"
#include "tests/hosts/vst3/Vst3TestEffect.h"
#include "tests/hosts/vst3/Vst3TestHostObjects.h"
#include "tests/hosts/vst3/Vst3TestModule.h"

namespace editor_test {
namespace {

// The modules' report lines (other output, such as suil's, is left out) written while `call` runs.
std::vector<std::string> ReportedBy(const std::function<void()>& call) {
  const std::string path =
      ::testing::TempDir() + "editor-open-report-" + std::to_string(getpid()) + ".txt";
  std::fflush(stderr);
  const int saved = dup(2);
  const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(file, 2);
  call();
  std::fflush(stderr);
  dup2(saved, 2);
  close(file);
  close(saved);
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("brindle: ", 0) == 0) lines.push_back(line);
  std::remove(path.c_str());
  return lines;
}

enum class Format { kVst2, kVst3, kClap, kLv2 };
enum class Parent { kThere, kGone, kInputOnly, kNoDisplay };

// Opens the editor of a fresh instance of `format` in `parent`; answers whether it opened.
bool OpenIn(Format format, unsigned long parent) {
  void* handle = reinterpret_cast<void*>(static_cast<uintptr_t>(parent));
  switch (format) {
    case Format::kVst2: {
      vst2test::Vst2Instance instance(vst2test::BrindleModule().Entry());
      instance.Start();
      return instance.Dispatch(vst2::op::kEditOpen, 0, 0, handle) == 1;
    }
    case Format::kVst3: {
      static vst3test::Vst3TestModule module(vst3test::Vst3TestModule::BuiltBundle());
      vst3test::TestRunLoop run_loop;
      vst3test::TestPlugFrame frame(&run_loop);
      vst3test::Vst3TestEffect effect(module.Factory());
      effect.Prepare();
      vst3::IPlugView* view = effect.controller->createView("editor");
      if (view == nullptr) return false;
      view->setFrame(&frame);
      const bool attached = view->attached(handle, "X11EmbedWindowID") == vst3::kResultOk;
      if (attached) view->removed();
      view->setFrame(nullptr);
      view->release();
      return attached;
    }
    case Format::kClap: {
      static testhost::ClapModule module(testhost::ClapModuleUnderTest(), /*keep_loaded=*/true);
      testhost::ClapInstance instance(module);
      const auto* gui = instance.Ext<clap::PluginGui>(clap::kGuiExtension);
      const clap::Plugin* p = instance.Plugin();
      if (gui == nullptr || !gui->create(p, clap::kWindowApiX11, false)) return false;
      clap::Window window{clap::kWindowApiX11, {}};
      window.x11 = parent;
      const bool shown = gui->set_parent(p, &window) && gui->show(p);
      gui->destroy(p);
      return shown;
    }
    case Format::kLv2:
      return lv2test::Lv2UiHost(parent).Valid();
  }
  return false;
}

struct ReportCase {
  const char* name;
  Format format;
  Parent parent;
  // The start of each line, in order; none for an open that works.
  std::vector<std::string> lines;
};

void PrintTo(const ReportCase& c, std::ostream* out) { *out << c.name; }

// The window's line about the parent (the rest is checked by the test).
constexpr const char* kParent =
    "brindle: X11 editor window: failure swallowed: the parent window 0x";
constexpr const char* kNoDisplay =
    "brindle: X11 editor window: failure swallowed: cannot open the X display";

const ReportCase kCases[] = {
    {"Vst2Opens", Format::kVst2, Parent::kThere, {}},
    {"Vst2ParentGone",
     Format::kVst2,
     Parent::kGone,
     {kParent, "brindle: VST2 effEditOpen: failure swallowed: the editor window did not open"}},
    {"Vst2InputOnlyParent",
     Format::kVst2,
     Parent::kInputOnly,
     {kParent, "brindle: VST2 effEditOpen: failure swallowed: the editor window did not open"}},
    {"Vst2NoDisplay",
     Format::kVst2,
     Parent::kNoDisplay,
     {kNoDisplay, "brindle: VST2 effEditOpen: failure swallowed: the editor window did not open"}},
    {"Vst3Opens", Format::kVst3, Parent::kThere, {}},
    {"Vst3ParentGone",
     Format::kVst3,
     Parent::kGone,
     {kParent, "brindle: Vst3View::attached: failure swallowed: the editor window did not open"}},
    {"Vst3NoDisplay",
     Format::kVst3,
     Parent::kNoDisplay,
     {kNoDisplay,
      "brindle: Vst3View::attached: failure swallowed: the editor window did not open"}},
    {"ClapOpens", Format::kClap, Parent::kThere, {}},
    {"ClapParentGone",
     Format::kClap,
     Parent::kGone,
     {kParent, "brindle: CLAP gui.set_parent: failure swallowed: the editor window did not open"}},
    {"ClapNoDisplay",
     Format::kClap,
     Parent::kNoDisplay,
     {kNoDisplay,
      "brindle: CLAP gui.set_parent: failure swallowed: the editor window did not open"}},
    {"Lv2Opens", Format::kLv2, Parent::kThere, {}},
    // The UI's frame is made first, in the host's parent.
    {"Lv2ParentGone",
     Format::kLv2,
     Parent::kGone,
     {"brindle: LV2 UI instantiate: failure swallowed: the parent window is not there (BadWindow"}},
    {"Lv2InputOnlyParent",
     Format::kLv2,
     Parent::kInputOnly,
     {"brindle: LV2 UI instantiate: failure swallowed: no frame in the parent window (BadMatch"}},
    {"Lv2NoDisplay",
     Format::kLv2,
     Parent::kNoDisplay,
     {"brindle: LV2 UI instantiate: failure swallowed: cannot open the X display"}},
};

class EditorOpenReport : public OnX11, public ::testing::WithParamInterface<ReportCase> {
 protected:
  static void SetUpTestSuite() {
    // Before any module asks: the variable is read once.
    setenv("BRINDLE_DEBUG", "1", 1);
  }
};

TEST_P(EditorOpenReport, SaysWhyTheEditorDidNotOpen) {
  const ReportCase& c = GetParam();
  Display* display = screen->Display();
  Window parent = 0;
  switch (c.parent) {
    case Parent::kThere:
    case Parent::kNoDisplay:
      parent = screen->CreateParent();
      break;
    case Parent::kGone:
      parent = screen->CreateParent();
      screen->DestroyWindow(parent);
      break;
    case Parent::kInputOnly: {
      XSetWindowAttributes attributes{};
      parent = XCreateWindow(display, DefaultRootWindow(display), 0, 0, 900, 200, 0, 0, InputOnly,
                             CopyFromParent, 0, &attributes);
      XMapWindow(display, parent);
      screen->Sync();
      break;
    }
  }
  const std::string display_name = getenv("DISPLAY");
  if (c.parent == Parent::kNoDisplay) unsetenv("DISPLAY");
  bool opened = false;
  const std::vector<std::string> lines = ReportedBy([&] { opened = OpenIn(c.format, parent); });
  setenv("DISPLAY", display_name.c_str(), 1);
  if (c.parent != Parent::kGone) screen->DestroyWindow(parent);

  EXPECT_EQ(opened, c.lines.empty());
  ASSERT_EQ(lines.size(), c.lines.size()) << ::testing::PrintToString(lines);
  for (size_t i = 0; i < lines.size(); ++i)
    EXPECT_EQ(lines[i].rfind(c.lines[i], 0), 0u) << "line " << i << ": " << lines[i];
  // The window's line says which parent, and the X error where there was one.
  if (c.format != Format::kLv2 && c.parent == Parent::kGone) {
    EXPECT_NE(lines[0].find("is not there (BadWindow"), std::string::npos) << lines[0];
  }
  if (c.format != Format::kLv2 && c.parent == Parent::kInputOnly) {
    EXPECT_NE(lines[0].find("is InputOnly"), std::string::npos) << lines[0];
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, EditorOpenReport, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace editor_test

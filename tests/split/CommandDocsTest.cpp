/*
 * Checks the two texts made from the option catalogue, the manual page and the bash completion
 * script, against the test catalogue. The page is searched for roff-escaped option names, exit
 * statuses and fixed paragraphs, then handed to groff if the machine has it. The completion script
 * is written to a temporary folder and driven in a real bash, which prints the proposals for a
 * given list of words. Both external programs run through one helper that returns their standard
 * output as text.
 */
#include "tools/brindle-split/CommandDocs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "tests/split/TempFolder.h"
#include "tests/split/TestCatalogue.h"
#include "tools/brindle-split/OptionTable.h"

namespace split {
namespace {

using testing::BrindleLikeCatalogue;
using testing::TempFolder;

// Standard output alone is captured, so a caller that wants messages as well adds 2>&1 to the
// command. If the pipe cannot be opened the result is empty.
std::string Output(const std::string& command) {
  std::string text;
  if (std::FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
    pclose(pipe);
  }
  return text;
}

// A plain hyphen may be typeset as another character, so the page writes "--link" as "\-\-link"
// and a search must use the same form.
std::string RoffDashes(std::string text) {
  std::string escaped;
  for (char c : text) escaped += c == '-' ? std::string("\\-") : std::string(1, c);
  return escaped;
}

TEST(ManPage, HoldsEveryOptionAndExitStatusOfTheTable) {
  const EffectCatalogue catalogue = BrindleLikeCatalogue();
  const std::string page = ManPage(catalogue, "1.2.3");
  // The title request has to open the second line, that is, start right after the first newline.
  EXPECT_EQ(page.find(".TH BRINDLE\\-SPLIT 1"), page.find('\n') + 1);
  EXPECT_NE(page.find("Brindle 1.2.3"), std::string::npos);
  std::vector<OptionSpec> options = GeneralOptions(catalogue);
  for (OptionSpec& option : ParameterOptions(catalogue)) options.push_back(option);
  for (const OptionSpec& option : options) {
    EXPECT_NE(page.find("\\fB" + RoffDashes("--" + option.long_name) + "\\fR"), std::string::npos)
        << option.long_name;
  }
  for (const ExitStatus& status : ExitStatuses()) {
    EXPECT_NE(page.find("\\fB" + status.code + "\\fR"), std::string::npos) << status.code;
  }
  // The rule of the pairs and what --shape writes, in paragraphs of their own.
  for (const char* text : {".PP\nWith \\-\\-link the channels are linked in pairs: 1+2, 3+4",
                           "An odd last channel runs alone through Brindle",
                           ".PP\nWith \\-\\-shape each input gives one file, STEM.shaped.EXT",
                           "\\fB\\-\\-link\\-amount\\fR \\fIPERCENT\\fR",
                           "\\fB\\-\\-transient\\-gain\\fR \\fIDB\\fR"}) {
    EXPECT_NE(page.find(text), std::string::npos) << text;
  }
  // groff finds nothing to warn about.
  if (system("command -v groff >/dev/null 2>&1") != 0) GTEST_SKIP() << "no groff";
  TempFolder folder;
  folder.WriteText("brindle-split.1", page);
  // With -z groff prints no page and -ww turns on its warnings, so whatever text comes back is a
  // complaint.
  EXPECT_EQ(Output("LC_ALL=C groff -man -Tutf8 -ww -z '" + (folder / "brindle-split.1") + "' 2>&1"),
            "");
}

// What bash completes for the words typed so far.
std::string Complete(const std::string& script, const std::string& words) {
  // The script path comes after the quoted program and so arrives as $0. The last word is the one
  // being completed: "brindle-split --for" makes two words and COMP_CWORD 1.
  return Output("bash -c 'source \"$0\"; COMP_WORDS=(" + words +
                "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _brindle_split; "
                "printf \"%s\\n\" \"${COMPREPLY[@]}\"' '" + script + "'");
}

TEST(BashCompletion, CompletesOptionsAndTheirChoices) {
  TempFolder folder;
  folder.WriteText("completion", BashCompletion(BrindleLikeCatalogue()));
  const std::string script = folder / "completion";
  EXPECT_EQ(Complete(script, "brindle-split --for"), "--format\n");
  EXPECT_EQ(Complete(script, "brindle-split --attack-r"), "--attack-ratio\n");
  // The trailing "" is an empty word under the cursor, which matches each choice of the option
  // before it.
  EXPECT_EQ(Complete(script, "brindle-split a.wav --format \"\""), "16\n24\n32\nfloat\ndouble\n");
  EXPECT_EQ(Complete(script, "brindle-split --type fl"), "flac\n");
  // One word with its space (readline quotes it when it inserts it).
  EXPECT_EQ(Complete(script, "brindle-split --preset Par"), "Parallel Shaper\n");
  // Every plug-in's presets, and a choice parameter's texts.
  EXPECT_EQ(Complete(script, "brindle-split --preset Mo"), "More Attack\nMore Body\n");
  EXPECT_EQ(Complete(script, "brindle-split --listen \"\""), "Mix\nTransient\nSustain\n");
  EXPECT_EQ(Complete(script, "brindle-split --sh"), "--shape\n");
  EXPECT_EQ(Complete(script, "brindle-split --link"), "--link\n--link-amount\n");
  // Folders only after -o.
  mkdir((folder / "stems").c_str(), 0755);
  EXPECT_EQ(Complete(script, "brindle-split -o '" + (folder / "st") + "'"), (folder / "stems") + "\n");
}

}  // namespace
}  // namespace split

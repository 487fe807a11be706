// The installed bundle in the real LV2 tools: cmake --install puts it under
// <prefix>/lib/lv2, sord_validate finds no error against lv2-dev's schemas,
// lv2ls and lv2info see every plug-in as hosts see it, lv2apply renders the
// stems brindle-split renders and the stereo splitter's four stems of a stereo
// file, and jalv runs the plug-ins on a JACK server with the dummy driver. And
// the binaries' one-line reports of host mistakes (BRINDLE_DEBUG=1).

#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/lv2/Lv2TestSignals.h"
#include "tests/lv2/Lv2Tools.h"

namespace lv2test {
namespace {

namespace fs = std::filesystem;

// Installs the bundle once for the whole suite and lets each case read the result. The folder, the
// outcome and the install output are static because GoogleTest builds a new fixture object for
// every test, so members of the object would not outlive the first case. The cases only read the
// installed tree and put their own files in separate temporary folders, so their order does not
// matter.
class InstalledBundle : public ::testing::Test {
 protected:
  // Runs once, before the first case. The outcome is stored here and asserted in SetUp, so that a
  // failed install is reported in each case with the output that explains it.
  static void SetUpTestSuite() {
    prefix = new TempFolder;
    installed = InstallBundle(prefix->Path(), &install_output);
  }
  static void TearDownTestSuite() {
    delete prefix;
    prefix = nullptr;
  }
  // Runs before each body; a fatal failure here keeps the body from running on a bundle that was
  // not installed.
  void SetUp() override { ASSERT_TRUE(installed) << install_output; }
  static fs::path Lv2Folder() { return prefix->Path() / "lib" / "lv2"; }
  static fs::path Bundle() { return Lv2Folder() / "Brindle.lv2"; }
  // Only our bundle on the path, as LV2_PATH replaces the default one.
  static std::string OnlyOurBundle() { return "LV2_PATH=" + Quoted(Lv2Folder().string()); }
  static void SkipWithout(const char* program) {
    if (!HaveProgram(program)) GTEST_SKIP() << program << " is not installed (scripts/install-deps.sh --hosts)";
  }

  // A pointer, so that the folder object is made and destroyed with the suite and not during
  // static initialisation and exit.
  static TempFolder* prefix;
  static bool installed;
  static std::string install_output;
};
TempFolder* InstalledBundle::prefix = nullptr;
bool InstalledBundle::installed = false;
std::string InstalledBundle::install_output;

// The published URIs: every session that uses a plug-in names it so.
const std::set<std::string> kUris = {"urn:dunmarsh:brindle", "urn:dunmarsh:brindle-stereo",
                                     "urn:dunmarsh:brindle-shaper", "urn:dunmarsh:brindle-shaper-stereo"};

TEST_F(InstalledBundle, UnderLibLv2WithTheBinariesAndEachPluginsDescriptionAndPresets) {
  std::set<std::string> files;
  for (const auto& entry : fs::directory_iterator(Bundle())) files.insert(entry.path().filename());
  // Compared as whole sets, so a stray file fails as well as a missing one: two binaries, the
  // manifest, and a description and a presets file for each of the four plug-ins, 11 in all.
  EXPECT_EQ(files, (std::set<std::string>{
                       "manifest.ttl", "brindle.so", "brindle_ui.so", "brindle.ttl",
                       "brindle-presets.ttl", "brindle-stereo.ttl", "brindle-stereo-presets.ttl",
                       "brindle-shaper.ttl", "brindle-shaper-presets.ttl",
                       "brindle-shaper-stereo.ttl", "brindle-shaper-stereo-presets.ttl"}));
}

TEST_F(InstalledBundle, SordValidateFindsNoErrorAgainstTheLv2Schemas) {
  SkipWithout("sord_validate");
  const std::vector<std::string> schemas = Lv2Schemas();
  // Without this check, a machine lacking the schemas would validate the bundle against little or
  // nothing, and a pass would mean nothing.
  ASSERT_GT(schemas.size(), 50u) << "lv2-dev's schemas not found";
  std::string command = "sord_validate";
  // The schemas and the bundle's own files go into a single command, so that the terms the bundle
  // uses are defined in the same run that checks them.
  for (const std::string& schema : schemas) command += " " + Quoted(schema);
  int files = 0;
  for (const auto& entry : fs::directory_iterator(Bundle())) {
    if (entry.path().extension() != ".ttl") continue;
    command += " " + Quoted(entry.path().string());
    ++files;
  }
  // The manifest and two files for each of four plug-ins: 1 + 4 * 2 = 9. A wrong folder or
  // extension would otherwise leave only the schemas to validate.
  EXPECT_EQ(files, 9);
  const CommandResult result = RunCommand(command);
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_NE(result.output.find("Found 0 errors"), std::string::npos) << result.output;
}

TEST_F(InstalledBundle, Lv2lsListsEveryPluginAndLv2infoShowsPortsPresetsAndTheUi) {
  SkipWithout("lv2info");
  const CommandResult listed = RunCommand("lv2ls", OnlyOurBundle());
  std::set<std::string> uris;
  std::istringstream lines(listed.output);
  // One URI per line; the set makes the comparison independent of the order in which they are
  // listed.
  for (std::string line; std::getline(lines, line);) uris.insert(line);
  EXPECT_EQ(uris, kUris) << listed.output;
  const CommandResult info = RunCommand("lv2info urn:dunmarsh:brindle", OnlyOurBundle());
  ASSERT_EQ(info.status, 0) << info.output;
  const std::string& text = info.output;
  // Each port prints its classes on the two lines after "Type:".
  std::map<std::string, int> kinds;
  // The \s+ between the two URIs also matches the line break and the indentation, so one match
  // takes in both classes of a port.
  const std::regex port_type(R"(Type:\s+http://lv2plug.in/ns/lv2core#(\w+)\s+http://lv2plug.in/ns/lv2core#(\w+))");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), port_type); it != std::sregex_iterator(); ++it) {
    // The set sorts the two names, so the key is the same whichever class is printed first:
    // InputPort then AudioPort still gives "AudioPort+InputPort".
    std::set<std::string> classes = {(*it)[1], (*it)[2]};
    ++kinds[*classes.begin() + "+" + *classes.rbegin()];
  }
  // Looking up a kind that never matched inserts 0, so a missing kind fails the comparison like a
  // wrong count. Nine control inputs are eight parameters and free_wheeling.
  EXPECT_EQ(kinds["ControlPort+InputPort"], 9) << "the parameters and the free-wheeling port";
  EXPECT_EQ(kinds["AudioPort+InputPort"], 1);
  EXPECT_EQ(kinds["AudioPort+OutputPort"], 2);
  EXPECT_EQ(kinds["ControlPort+OutputPort"], 3) << "the meters";
  for (const char* expected : {"Name:              Brindle", "Has latency:       no", "Symbol:      level_sustain",
                               "http://lv2plug.in/ns/lv2core#connectionOptional",
                               "Serial Shaper", "Parallel Shaper", "urn:dunmarsh:brindle#ui",
                               "http://lv2plug.in/ns/extensions/ui#X11UI", "brindle_ui.so",
                               "Symbol:      softness", "http://lv2plug.in/ns/lv2core#hardRTCapable",
                               "Symbol:      free_wheeling", "http://lv2plug.in/ns/lv2core#freeWheeling"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << " not in:\n" << text;

  // What only the newer plug-ins have: a choice's labels, port groups.
  struct {
    const char* uri;
    std::vector<const char*> expected;
  } const others[] = {
      {"urn:dunmarsh:brindle-shaper",
       {"Name:              Brindle Shaper", "0.0 = \"Mix\"", "1.0 = \"Transient\"",
        "2.0 = \"Sustain\"", "Symbol:      listen", "http://lv2plug.in/ns/lv2core#enumeration"}},
      {"urn:dunmarsh:brindle-stereo",
       {"Name:              Brindle Stereo", "Has latency:       no", "Independent Channels",
        "Symbol:      out_sustain_r", "Group:       urn:dunmarsh:brindle-stereo#group-sustain",
        "Designation: http://lv2plug.in/ns/ext/port-groups#right"}}};
  for (const auto& other : others) {
    const CommandResult shown = RunCommand(std::string("lv2info ") + other.uri, OnlyOurBundle());
    ASSERT_EQ(shown.status, 0) << shown.output;
    for (const char* expected : other.expected)
      EXPECT_NE(shown.output.find(expected), std::string::npos) << expected << " not in:\n" << shown.output;
  }
}

// `samples` interleaved, of `channels` channels.
void WriteFloatWave(const fs::path& path, const std::vector<float>& samples, int rate,
                    int channels = 1) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  // Float samples are stored as they are, without rounding to integers, which the exact
  // comparisons of rendered stems depend on.
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
  // A frame holds one sample of each channel: 60000 interleaved samples in 2 channels are 30000
  // frames.
  const sf_count_t frames = static_cast<sf_count_t>(samples.size()) / channels;
  ASSERT_EQ(sf_writef_float(file, samples.data(), frames), frames);
  sf_close(file);
}

// Interleaved samples and the channel count.
std::vector<float> ReadWave(const fs::path& path, int* channels) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  // A file that cannot be opened gives an empty vector and leaves *channels as it was. Callers
  // that check the count start it at 0, so their assertion on it fails.
  if (file == nullptr) return {};
  std::vector<float> samples(static_cast<size_t>(info.frames * info.channels));
  sf_readf_float(file, samples.data(), info.frames);
  sf_close(file);
  *channels = info.channels;
  return samples;
}

TEST_F(InstalledBundle, Lv2applyRendersBrindleSplitsStemsSampleForSample) {
  SkipWithout("lv2apply");
  TempFolder work;
  const fs::path input = work.Path() / "clip.wav";
  WriteFloatWave(input, DrumsOverTone(30000, 44100), 44100);
  struct Setting {
    const char* symbol;
    const char* option;
    const char* value;
  };
  // Each setting carries the control's port symbol for lv2apply and the matching option for the
  // split tool. The empty first case compares the defaults of the two.
  const std::vector<std::vector<Setting>> cases = {
      {},
      {{"threshold", "--threshold", "-35"}, {"attack", "--attack", "5"}, {"slope", "--slope", "3"},
       {"softness", "--softness", "-1.5"}, {"power", "--power", "20.25"}}};
  for (size_t c = 0; c < cases.size(); ++c) {
    SCOPED_TRACE(c);
    std::string apply = "lv2apply -i " + Quoted(input.string()) + " -o " +
                        Quoted((work.Path() / "lv2.wav").string());
    std::string split = Quoted(BRINDLE_SPLIT_TOOL) + " " + Quoted(input.string()) + " -q -o " +
                        Quoted((work.Path() / "split").string());
    for (const Setting& s : cases[c]) {
      apply += std::string(" -c ") + s.symbol + " " + s.value;
      split += std::string(" ") + s.option + " " + s.value;
    }
    const CommandResult applied = RunCommand(apply + " urn:dunmarsh:brindle", OnlyOurBundle());
    // Both passes write to the same paths, so each status is asserted before reading; a failed
    // second run must not be judged by the files of the first.
    ASSERT_EQ(applied.status, 0) << applied.output;
    const CommandResult splitted = RunCommand(split);
    ASSERT_EQ(splitted.status, 0) << splitted.output;
    int channels = 0, one = 0;
    const std::vector<float> both = ReadWave(work.Path() / "lv2.wav", &channels);
    const std::vector<float> transient = ReadWave(work.Path() / "split" / "clip.transient.wav", &one);
    const std::vector<float> sustain = ReadWave(work.Path() / "split" / "clip.sustain.wav", &one);
    ASSERT_EQ(channels, 2);
    // The sizes are settled before the loop indexes by them. The fixed 30000 rules out three empty
    // files agreeing with one another, and also a stem with two channels, which would hold 60000
    // samples.
    ASSERT_EQ(both.size(), 2 * transient.size());
    ASSERT_EQ(transient.size(), 30000u);
    ASSERT_EQ(sustain.size(), transient.size());
    for (size_t i = 0; i < transient.size(); ++i) {
      // Exact equality, not a tolerance: both programs must give the same floats. Frame 3 has its
      // transient at both[6] and its sustain at both[7].
      ASSERT_EQ(both[2 * i], transient[i]) << "transient, frame " << i;
      ASSERT_EQ(both[2 * i + 1], sustain[i]) << "sustain, frame " << i;
    }
  }
}

// The stereo splitter on a stereo file: four channels out, transient left and
// right, then sustain left and right, each pair adding up to its input channel.
TEST_F(InstalledBundle, Lv2applyRendersTheStereoSplittersFourStemsOfAStereoFile) {
  SkipWithout("lv2apply");
  TempFolder work;
  const fs::path input = work.Path() / "stereo.wav";
  const std::vector<float> left = DrumsOverTone(30000, 44100, 5), right = DrumsOverTone(30000, 44100, 12);
  std::vector<float> interleaved;
  // The channels differ in signal and the right one is at half level, so swapped channels or a
  // lost gain would break the sums below.
  for (size_t i = 0; i < left.size(); ++i) interleaved.insert(interleaved.end(), {left[i], 0.5f * right[i]});
  WriteFloatWave(input, interleaved, 44100, 2);
  const CommandResult applied =
      RunCommand("lv2apply -i " + Quoted(input.string()) + " -o " +
                     Quoted((work.Path() / "stems.wav").string()) + " -c link 50 urn:dunmarsh:brindle-stereo",
                 OnlyOurBundle());
  ASSERT_EQ(applied.status, 0) << applied.output;
  int channels = 0;
  const std::vector<float> stems = ReadWave(work.Path() / "stems.wav", &channels);
  ASSERT_EQ(channels, 4);
  ASSERT_EQ(stems.size(), 4 * left.size());
  for (int c = 0; c < 2; ++c) {
    SCOPED_TRACE(c == 0 ? "left" : "right");
    double transient_energy = 0.0;
    for (size_t i = 0; i < left.size(); ++i) {
      const float in = interleaved[2 * i + c];
      // For frame 10 on the right (c = 1), the input is interleaved[21], the transient stems[41]
      // and the sustain stems[43]. The tolerance allows for each part being rounded to float on
      // its own.
      ASSERT_NEAR(stems[4 * i + c] + stems[4 * i + 2 + c], in, 1e-6f) << "frame " << i;
      transient_energy += stems[4 * i + c] * stems[4 * i + c];
    }
    // The sum alone would also hold if the transient stem were silent and the sustain stem carried
    // the whole input.
    EXPECT_GT(transient_energy, 0.0);
  }
}

// jalv makes one JACK port per audio port, named by its symbol, and reads the
// controls by symbol; the first plug-in and a stereo one on one server.
TEST_F(InstalledBundle, JalvRunsThePluginsOnJackWithTheDummyDriverAndReadsBackAControl) {
  SkipWithout("jalv");
  SkipWithout("jackd");
  SkipWithout("jack_lsp");
  // Declared before the server, so it is destroyed after it and the server's folder outlives the
  // server.
  TempFolder work;
  // A server of this test's own, found by name only by this test's jalv.
  const JackServer jack(work.Path(), "brindle-lv2-test");
  ASSERT_TRUE(jack.Up()) << "no JACK server: " << jack.Log();
  // JACK_NO_START_SERVER keeps a client from starting a server of its own when the named one is
  // not reachable, and HOME points away from the user's own configuration.
  const std::string environment = OnlyOurBundle() + " JACK_DEFAULT_SERVER=" + jack.Name() +
                                  " JACK_NO_START_SERVER=1 HOME=" + Quoted(work.Path().string());
  struct {
    const char* uri;
    const char* command;  // a control set by symbol
    const char* read_back;
    const char* preset;
    std::set<std::string> ports;
  } const cases[] = {
      {"urn:dunmarsh:brindle", "set threshold -40", "threshold = -40.000000",
       "urn:dunmarsh:brindle#preset-serial-shaper (Serial Shaper)",
       {"in", "out_transient", "out_sustain"}},
      {"urn:dunmarsh:brindle-stereo", "set link 50", "link = 50.000000",
       "urn:dunmarsh:brindle-stereo#preset-independent-channels (Independent Channels)",
       {"in_l", "in_r", "out_transient_l", "out_transient_r", "out_sustain_l", "out_sustain_r"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uri);
    const fs::path ports = work.Path() / "ports.txt";
    // jack_lsp lists the ports once jalv has made them (waiting at most 5 s),
    // then the commands follow; jalv ends when its input does.
    const std::string session =
        "{ for i in $(seq 50); do jack_lsp | grep -q '^plugin:' && break; sleep 0.1; done; jack_lsp > " +
        Quoted(ports.string()) + "; printf '" + c.command + "\\ncontrols\\npresets\\n'; } | jalv -n plugin " +
        c.uri;
    // The whole pipeline is one argument to a single sh, so jack_lsp and jalv, on either side of
    // the pipe, inherit the same environment and talk to the same server.
    const CommandResult run = RunCommand("sh -c " + Quoted(session), environment, 30);
    ASSERT_NE(run.output.find("JACK Name:"), std::string::npos) << run.output;
    EXPECT_EQ(run.status, 0) << run.output;
    // The value set, read back; the listing after it shows the ports' values.
    const size_t listing = run.output.rfind("power = ");
    // Asserted before use, because substr throws when given npos.
    ASSERT_NE(listing, std::string::npos) << run.output;
    EXPECT_NE(run.output.substr(listing).find(c.read_back), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(c.preset), std::string::npos) << run.output;
    std::set<std::string> listed;
    std::ifstream file(ports);
    for (std::string line; std::getline(file, line);) {
      // Keeps jalv's ports and drops those of other clients, such as the server's own; the prefix
      // is 7 characters long, so "plugin:in_l" becomes "in_l".
      if (line.rfind("plugin:", 0) == 0) listed.insert(line.substr(7));
    }
    EXPECT_EQ(listed, c.ports);
  }
}

// With BRINDLE_DEBUG=1 each host mistake is one line on standard error; without
// it the binaries write nothing.
TEST(Lv2Diagnostics, HostMistakesAreOneLineEachWhenEnabledAndSilentOtherwise) {
  // The probe exits with a different non-zero status for each step that goes wrong, so 0 means
  // that every mistake was made and refused as expected. The lines below follow the order of its
  // calls.
  const CommandResult enabled = RunCommand(Quoted(BRINDLE_LV2_DIAGNOSTICS_PROBE), "BRINDLE_DEBUG=1");
  EXPECT_EQ(enabled.status, 0);
  EXPECT_EQ(enabled.output,
            "brindle: LV2 instantiate: host misuse: sample rate outside 1 .. 2147483647\n"
            "brindle: LV2 connect_port: host misuse: no such port\n"
            "brindle: LV2 run: host misuse: processing while not active\n"
            "brindle: LV2 UI instantiate: host misuse: no ui:parent window\n");
  // Removes the variable instead of merely not setting it, so that a value in the developer's own
  // shell cannot reach the probe.
  const CommandResult silent = RunCommand(Quoted(BRINDLE_LV2_DIAGNOSTICS_PROBE), "-u BRINDLE_DEBUG");
  // Empty output counts only together with this status: a probe that stopped early could be silent
  // too.
  EXPECT_EQ(silent.status, 0);
  EXPECT_EQ(silent.output, "");
}

}  // namespace
}  // namespace lv2test

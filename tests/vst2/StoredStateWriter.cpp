// Writes the original Brindle's stored-state fixtures (StoredBrindleState.h) with
// the VST2 binary it is given, driven through the VST2 test host: run against a
// build from before the plug-in family, they are what hosts have stored.
//   vst2_fixture_writer BUILD/host/vst2/brindle_vst2.so tests/vst2/fixtures
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/vst2/StoredBrindleState.h"

namespace {

bool Write(const std::string& path, const void* data, size_t size) {
  std::ofstream out(path, std::ios::binary);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vst2test;
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s BRINDLE_VST2_BINARY FIXTURE_FOLDER\n", argv[0]);
    return 2;
  }
  Vst2Module module(argv[1]);
  if (!module.Loaded()) {
    std::fprintf(stderr, "%s: %s\n", argv[1], module.Error().c_str());
    return 1;
  }
  const std::string folder = argv[2];
  std::vector<uint8_t> program, bank;
  {
    Vst2Instance instance(module.Entry());
    instance.Start(44100.0f, 256);
    // Program 1's edits stay in its slot when program 0 is selected again.
    instance.Dispatch(vst2::op::kSetProgram, 0, 1);
    stored::SetTexts(instance, stored::kBankValues);
    instance.Dispatch(vst2::op::kSetProgram, 0, 0);
    stored::SetTexts(instance, stored::kProgramValues);
    program = instance.GetChunk(1);
    bank = instance.GetChunk(0);
  }
  std::printf("program chunk %zu bytes, bank chunk %zu bytes\n", program.size(), bank.size());
  if (program.size() != 72 || bank.size() != 174) return 1;
  const stored::Renders renders = stored::RenderFixtures(module, program, bank);
  const std::string text = stored::FormatRenders(renders);
  std::printf("%s", text.c_str());
  const bool written = Write(folder + "/" + stored::kProgramFile, program.data(), program.size()) &&
                       Write(folder + "/" + stored::kBankFile, bank.data(), bank.size()) &&
                       Write(folder + "/" + stored::kRendersFile, text.data(), text.size());
  return written ? 0 : 1;
}

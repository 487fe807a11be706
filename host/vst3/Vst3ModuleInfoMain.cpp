// Build step: writes the module's moduleinfo.json from its plug-ins' descriptions.
//   brindle_vst3_moduleinfo OUTPUT_FILE MODULE_NAME
// Runs on the build machine, also in a cross build.

#include <cstdio>
#include <fstream>
#include <string>

#include "host/vst3/Vst3ModuleInfo.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s OUTPUT_FILE MODULE_NAME\n", argv[0]);
    return 2;
  }
  const std::string json = vst3info::ModuleInfoJson(vst3id::ModuleFactory(), vst3id::ModuleClasses(), argv[2]);
  std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
  file << json;
  file.close();
  if (!file) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
    return 1;
  }
  return 0;
}

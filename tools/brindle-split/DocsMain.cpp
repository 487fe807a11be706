// brindle-split-docs MAN_PAGE COMPLETION: writes the manual page and the bash
// completion of brindle-split from its option table, at build time.
#include <cstdio>
#include <fstream>

#include "BrindleVersion.h"
#include "tools/brindle-split/CommandDocs.h"
#include "tools/brindle-split/EffectCatalogue.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: brindle-split-docs MAN_PAGE COMPLETION\n");
    return 2;
  }
  const split::EffectCatalogue catalogue = split::ModuleCatalogue();
  std::ofstream man(argv[1], std::ios::binary);
  man << split::ManPage(catalogue, BRINDLE_VERSION_STRING);
  std::ofstream completion(argv[2], std::ios::binary);
  completion << split::BashCompletion(catalogue);
  man.close();
  completion.close();
  if (!man || !completion) {
    std::fprintf(stderr, "brindle-split-docs: cannot write %s or %s\n", argv[1], argv[2]);
    return 1;
  }
  return 0;
}

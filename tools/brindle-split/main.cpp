#include <malloc.h>

#include <string>
#include <vector>

#include "tools/brindle-split/SplitCommand.h"

int main(int argc, char** argv) {
  // Every input takes buffers of megabytes and gives them back when it is done.
  // By default the C library maps such blocks afresh and returns them to the
  // system each time, so a batch of short files spends most of its time in page
  // faults; kept in the heap, the next input reuses them.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  return split::RunSplitCommand(std::vector<std::string>(argv + 1, argv + argc));
}

/*
 * Hands the arguments, without the program name, to RunSplitCommand and returns its result.
 */
#include <string>
#include <vector>

#include "tools/brindle-split/SplitCommand.h"

int main(int argc, char** argv) {
  return split::RunSplitCommand(std::vector<std::string>(argv + 1, argv + argc));
}

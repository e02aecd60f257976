/*
 * Runs the tool on the standard streams, returning RunTool's status.
 */
#include <iostream>
#include <string>
#include <vector>

#include "felktool/tool_main.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return felk::tool::RunTool(args, std::cout, std::cerr);
}

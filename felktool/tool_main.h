// felktool: the package's studies from the command line, without screens.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace felk::tool {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// Runs one command line (without the program name); messages go to `err`, results to `out`.
int RunTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace felk::tool

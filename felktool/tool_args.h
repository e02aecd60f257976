// The command line of felktool's commands: options of the form --name VALUE (or --flag) after
// the positional arguments, and study names.
#pragma once

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace felk::tool {

struct ParsedArgs {
  std::vector<std::string> positional;
  std::map<std::string, std::string> options;
  bool help = false;
};

// `known` maps each option to whether it takes a value. Messages go to `err`.
bool Parse(const std::vector<std::string>& args, std::size_t from,
           const std::map<std::string, bool>& known, ParsedArgs& parsed, std::ostream& err);

// A base name as the user typed it: refused unless it is already safe, so that a file is
// never written under a name the user did not ask for.
bool BaseName(const std::string& typed, std::string& base, std::ostream& err);

}  // namespace felk::tool

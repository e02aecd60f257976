// The command line of felktool's commands: options of the form --name VALUE (or --flag) after
// the positional arguments, and study names.
#pragma once

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "platform/status.h"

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

// Writes to --output FILE (any path: it is the user's own argument) or to `out`. The file is
// written whole or not at all: a failed command leaves an existing file as it was. Returns the
// command's exit status; a failure's message goes to `err`.
int WriteOutput(ParsedArgs& a, std::ostream& out, std::ostream& err,
                const std::function<Status(std::ostream&)>& write);

}  // namespace felk::tool

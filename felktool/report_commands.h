// felktool report and felktool plot: the study report as an HTML page, and its plots as files.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace felk::tool {

// args[0] is the command's name. Exit status as RunTool's.
int Report(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int Plot(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace felk::tool

// felktool report and felktool plot: the study report as an HTML page, and its plots as files.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace felk::tool {

// args[0] is the command's name. Exit status as RunTool's.
int Report(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int Plot(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// A file name to write that stays inside the current folder: relative, no ".." part.
bool OutputPathInside(const std::string& path);

}  // namespace felk::tool

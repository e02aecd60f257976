// felktool simulate: a dosing regimen from a fitted record of a study.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "platform/status.h"
#include "pk/output_study.h"
#include "pk/regimen.h"

namespace felk::tool {

// args[0] is the command's name. Exit status as RunTool's.
int Simulate(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// "D/T/K": dose, interval and number of doses, as --regimen takes them; false for any other
// text (the values themselves are checked by CheckRegimen).
bool ParseRegimen(const std::string& text, RegimenRequest& request);

}  // namespace felk::tool

// A computed study opened for reading by felktool's commands.
#pragma once

#include <string>

#include "platform/status.h"
#include "pk/output_study.h"

namespace felk::tool {

// The files of study BASE checked, its title read and its results' layout fixed: what every
// command that reads the computed results does first.
Status OpenComputedStudy(const std::string& base, OutputStudy& study);

}  // namespace felk::tool

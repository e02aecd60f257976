// The computation of the specified program once the choices are made, on its screens: the fit
// with its running display, or the statistical moments; the record stored at the user's record
// number.
#pragma once

#include "specified/specified_run.h"

namespace felk::specified {

// True when a record was stored; false after "The Conditions Is Unsuitable" or a failure.
bool RunComputation(Platform& p, SpecRun& run);

}  // namespace felk::specified

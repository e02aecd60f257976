// The computation of the specified program once the choices are made: the fit with its running
// display, or the statistical moments; the record stored at the user's record number.
#pragma once

#include "specified/specified_run.h"

namespace felk::specified {

// Both return true when a record was stored; false after "The Conditions Is Unsuitable".
bool RunFit(Platform& p, SpecRun& run);
bool RunMoments(Platform& p, SpecRun& run);

}  // namespace felk::specified

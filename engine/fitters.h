// The three fitters and their shared options.
#pragma once

#include "engine/fit_options.h"
#include "engine/hartley.h"
#include "engine/marquardt.h"
#include "engine/simplex.h"

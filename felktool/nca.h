// felktool reads the model-free analysis of the nca library (nca/nca.h) under its own names.
#pragma once

#include "nca/nca.h"

namespace felk::tool {

using nca::AucMethod;
using nca::LambdaZWindow;
using nca::NcaCurve;
using nca::NcaOptions;
using nca::NcaParameter;
using nca::NcaParameters;
using nca::NcaQuantity;
using nca::NcaResult;
using nca::NcaUnits;
using nca::NonCompartmentalAnalysis;

}  // namespace felk::tool

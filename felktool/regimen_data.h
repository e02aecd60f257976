// The numbers of the report's regimen page, from a fit record and the regimen asked for.
#pragma once

#include <string>

#include "pk/output_study.h"
#include "pk/regimen.h"
#include "report/report_model.h"

namespace felk::tool {

// "300 mg every 12 h, 10 doses".
std::string RegimenTitle(const RegimenRequest& request, const UnitStrings& units);

// The curve, band and values of study.Record with study.Data under the regimen; a record that
// cannot give it has its reason in `message`.
report::RegimenRecord RegimenRecordOf(const OutputStudy& study, const std::string& heading,
                                      const RegimenRequest& request);

}  // namespace felk::tool

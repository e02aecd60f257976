// Every written results record of a study decoded, with what the output program derives from
// it and a second, model-free analysis of its data record, as CSV (one row per record) or JSON
// (one object per record, with the study's title and design).
#pragma once

#include <ostream>
#include <string>

#include "platform/status.h"

namespace felk::tool {

enum class ExportFormat { Csv, Json };

Status ExportResults(const std::string& base, ExportFormat format, std::ostream& out);

}  // namespace felk::tool

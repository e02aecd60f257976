// The study report as one self-contained HTML page: plots as inline SVG, styles in the page,
// no scripts and nothing fetched; laid out to print on A4.
#pragma once

#include <ostream>

#include "report/report_model.h"

namespace felk::report {

// Writes the whole page. Every plot is a <figure class="plot"> holding one <svg>.
void WriteReportHtml(const ReportModel& model, std::ostream& out);

}  // namespace felk::report

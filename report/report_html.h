// The study report as one self-contained HTML page: plots as inline SVG, styles in the page,
// no scripts and nothing fetched; laid out to print on A4.
#pragma once

#include <memory>
#include <ostream>
#include <set>
#include <vector>

#include "report/report_model.h"

namespace felk::report {

class Page;

// The page in three steps, so that the record pages can be gathered a few at a time: Begin
// (the study and the groups, whose tables link the records in `shown`), Records as often as
// there are pages, End (the summary statistics).
class ReportPage {
 public:
  explicit ReportPage(std::ostream& out);
  ~ReportPage();
  void Begin(const ReportModel& model, const std::set<int>& shown);
  void Records(const StudySection& study, const std::vector<RecordSection>& records);
  void End(const ReportModel& model);

 private:
  std::ostream& out_;
  std::unique_ptr<Page> page_;
};

// Writes the whole page with the records of `model`. Every plot is a <figure class="plot">
// holding one <svg>.
void WriteReportHtml(const ReportModel& model, std::ostream& out);

}  // namespace felk::report
